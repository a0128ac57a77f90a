// The command bridge: messages from a page's `invoke`/`shell`/`listen`, checked against the
// launch's invocation key before anything else, then routed to the command handler or to the
// shell's own operations.
#include <atomic>
#include <mutex>
#include <string_view>

#include "platform/json_read.h"
#include "platform/json_write.h"
#include "webview/bridge_script.h"
#include "webview/large_answers.h"
#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {

struct Delivery {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
  std::shared_ptr<void> held;  // released once the reply is on its way to the page
};

gboolean deliver_reply(gpointer data) {
  auto* d = static_cast<Delivery*>(data);
  JSCValue* value = jsc_value_new_string(d->context, d->text.c_str());
  webkit_script_message_reply_return_value(d->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(d->reply);
  g_object_unref(d->context);
  delete d;
  return G_SOURCE_REMOVE;
}

// Answers one message exactly once, from any thread; the answer is delivered on the main thread.
class ReplyResolver final : public Resolver {
 public:
  ReplyResolver(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ReplyResolver() override {
    if (!answered_.load()) reject("the command ended without an answer");
  }
  void resolve(nlohmann::json value) override {
    answer(json_text(nlohmann::json{{"ok", true}, {"value", std::move(value)}}));
  }
  void resolve_serialized(std::string json_text) override {
    // Built in one allocation and the listing's own text freed at once: a large answer would
    // otherwise be held three times over.
    static constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
    std::string text;
    text.reserve(kHead.size() + json_text.size() + 1);
    text.append(kHead).append(json_text).push_back('}');
    std::string().swap(json_text);
    answer(std::move(text));
  }
  void keep_until_delivered(std::shared_ptr<void> held) override {
    std::lock_guard<std::mutex> lock(held_mu_);
    held_ = std::move(held);
  }
  void reject(std::string error) override {
    answer(json_text(nlohmann::json{{"ok", false}, {"error", std::move(error)}}));
  }

 private:
  void answer(std::string text) {
    if (answered_.exchange(true)) return;
    std::shared_ptr<void> held;
    {
      std::lock_guard<std::mutex> lock(held_mu_);
      held = std::move(held_);
    }
    if (LargeAnswers::parks(text.size())) {
      const std::string token = large_answers().park(std::move(text), std::move(held));
      text = "{\"ok\":true,\"fetch\":\"" + token + "\"}";
    }
    auto* d = new Delivery{reply_, context_, std::move(text), std::move(held)};
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver_reply, d, nullptr);
  }
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
  std::mutex held_mu_;
  std::shared_ptr<void> held_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<AppWindow*>(data);
  auto resolver = make_reply_resolver(reply, jsc_value_get_context(value));

  // The page sends JSON.stringify's text, which writes a lone surrogate (a byte of a file name
  // that is not UTF-8) as an ASCII escape; read_json_text keeps it, where nlohmann's reader fails.
  std::optional<nlohmann::json> read;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    read = read_json_text(text);
    g_free(text);
  }
  if (!read) {
    resolver->reject("unreadable bridge message");
    return TRUE;
  }
  nlohmann::json& message = *read;
  if (!message.is_object() || !message.contains("key") || !message["key"].is_string() ||
      !invocation_key_matches(message["key"].get<std::string>(), window->app->invocation_key)) {
    resolver->reject("invalid invocation key");
    return TRUE;
  }
  // A hand-built message may carry anything; only strings count.
  auto text_field = [&](const char* key) {
    return message.contains(key) && message[key].is_string() ? message[key].get<std::string>() : std::string();
  };
  const std::string kind = text_field("kind");
  const std::string name = text_field("name");
  nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json::object();

  if (kind == "command") {
    Invocation call;
    call.name = name;
    call.payload = std::move(args);
    call.resolver = resolver;
    call.context = CommandContext{window->app->self, window->app->state.get()};
    call.window_label = window->label;
    bool handled = window->app->handler && window->app->handler(std::move(call));
    if (!handled) resolver->reject("Command " + name + " not found");
    return TRUE;
  }
  if (kind == "shell") {
    run_shell_operation(window, name, args, resolver);
    return TRUE;
  }
  resolver->reject("unknown bridge message");
  return TRUE;
}

}  // namespace

std::shared_ptr<Resolver> make_reply_resolver(WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::make_shared<ReplyResolver>(reply, context);
}

void install_bridge(AppWindow* window) {
  std::string script = bridge_script(window->app->invocation_key, window->label);
  WebKitUserScript* user_script = webkit_user_script_new(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(window->content, user_script);
  webkit_user_script_unref(user_script);
  g_signal_connect(window->content, "script-message-with-reply-received::tandemix", G_CALLBACK(on_message), window);
  webkit_user_content_manager_register_script_message_handler_with_reply(window->content, kBridgeHandlerName,
                                                                         nullptr);
}

}  // namespace tandemix::webview
