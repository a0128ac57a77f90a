// Telling pages that they are going away before their windows are destroyed. Destroying a web
// view ends its page without the events a browser sends when it unloads one, so a page that
// writes its storage a moment after each change (the workspace, the window's geometry) would lose
// the last change made before the window closed or the program quit.
#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {

// The event a browser sends to a page it unloads; the page's handlers run during the call.
constexpr const char* kPageHide = "window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));";

// Shared by the waiting loop and the answers still to come (one may come after the wait ended).
struct HideWait {
  int waiting = 0;
  int refs = 1;
};

void release(HideWait* wait) {
  if (--wait->refs == 0) delete wait;
}

void on_page_hidden(GObject* view, GAsyncResult* result, gpointer data) {
  auto* wait = static_cast<HideWait*>(data);
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) g_error_free(error);  // a page that is gone or broken has nothing left to write
  --wait->waiting;
  release(wait);
}

}  // namespace

void hide_pages(const std::vector<WebKitWebView*>& views, std::chrono::milliseconds limit) {
  auto* wait = new HideWait;
  for (WebKitWebView* view : views) {
    ++wait->waiting;
    ++wait->refs;
    webkit_web_view_evaluate_javascript(view, kPageHide, -1, nullptr, nullptr, nullptr, on_page_hidden, wait);
  }
  // A page that hangs must not keep the window open or the program from ending.
  const gint64 until = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  while (wait->waiting > 0 && g_get_monotonic_time() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  release(wait);
}

}  // namespace tandemix::webview
