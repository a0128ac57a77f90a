// Events from native code to pages. Any thread may emit; events are queued and delivered on the
// main thread in emission order. The payload reaches the page as a function argument, never as
// part of script text.
#include <vector>

#include "platform/json_write.h"
#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {

// One call per window and drain: a burst of events (a copy of many small files) costs the page
// one script call, not one each, so that it never falls behind its own input.
constexpr const char* kDeliverBody =
    "if (window.__TANDEMIX_DELIVER__) window.__TANDEMIX_DELIVER__(batch);";

// The events of one drain for one window, in queue order.
struct WindowBatch {
  AppWindow* window;
  std::vector<const PendingEvent*> events;
};

void add_to(std::vector<WindowBatch>& batches, AppWindow* window, const PendingEvent& e) {
  for (WindowBatch& batch : batches) {
    if (batch.window == window) {
      batch.events.push_back(&e);
      return;
    }
  }
  batches.push_back({window, {&e}});
}

// The batch crosses as one text, a JSON array of [event, payload text] pairs (the engine's
// conversion of arguments is sure for strings only).
void deliver_to(const WindowBatch& batch) {
  nlohmann::json pairs = nlohmann::json::array();
  for (const PendingEvent* e : batch.events) pairs.push_back({e->event, e->payload_json});
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "batch", g_variant_new_string(json_text(pairs).c_str()));
  webkit_web_view_call_async_javascript_function(batch.window->view, kDeliverBody, -1,
                                                 g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

gboolean drain_events(gpointer data) {
  static_cast<ShellApp::Impl*>(data)->deliver_events();
  return G_SOURCE_REMOVE;
}

}  // namespace

void ShellApp::Impl::queue_event(PendingEvent event) {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(events_mu);
    if (shutting_down) return;  // the pages are closing; nothing may reach them any more
    events.push_back(std::move(event));
    schedule = !drain_scheduled;
    drain_scheduled = true;
  }
  // Always through the loop, even on the main thread, so that delivery order is queue order.
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain_events, this, nullptr);
}

void ShellApp::Impl::deliver_events() {
  std::deque<PendingEvent> batch;
  {
    std::lock_guard<std::mutex> lock(events_mu);
    batch.swap(events);
    drain_scheduled = false;
  }
  std::vector<WindowBatch> per_window;
  for (const PendingEvent& e : batch) {
    switch (e.target) {
      case PendingEvent::Target::All:
        for (auto& w : windows) add_to(per_window, w.get(), e);
        break;
      case PendingEvent::Target::One:
        if (AppWindow* w = find_window(e.label)) add_to(per_window, w, e);
        break;
      case PendingEvent::Target::Focused: {
        AppWindow* focused = nullptr;
        for (auto& w : windows)
          if (gtk_window_is_active(GTK_WINDOW(w->window))) focused = w.get();
        if (focused) {
          add_to(per_window, focused, e);
        } else {
          for (auto& w : windows) add_to(per_window, w.get(), e);
        }
        break;
      }
    }
  }
  for (const WindowBatch& window_batch : per_window) deliver_to(window_batch);
}

void ShellApp::emit(const std::string& event, const nlohmann::json& payload) {
  impl_->queue_event({PendingEvent::Target::All, {}, event, json_text(payload)});
}

void ShellApp::emit_serialized(const std::string& event, std::string payload_json) {
  impl_->queue_event({PendingEvent::Target::All, {}, event, std::move(payload_json)});
}

void ShellApp::emit_to_focused(const std::string& event, const nlohmann::json& payload) {
  impl_->queue_event({PendingEvent::Target::Focused, {}, event, json_text(payload)});
}

void ShellApp::emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) {
  impl_->queue_event({PendingEvent::Target::One, label, event, json_text(payload)});
}

}  // namespace tandemix::webview
