// Pages stay inside the app origin: other navigations and page-opened windows are refused.
#include <cstring>

#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {

// The slash closes the host name: without it, an address whose host merely begins with the app's
// would match too. A null address counts as outside.
bool inside_app_origin(const char* uri) {
  std::string prefix = std::string(kAppOrigin) + "/";
  return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    // TRUE tells WebKit that the decision has been made here; after ignore, nothing is loaded.
    return TRUE;
  }
  // Other decision types, such as those for responses, fall through to WebKit's default.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (!inside_app_origin(webkit_uri_request_get_uri(request))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;  // default handling
}

// Returning no widget refuses the new view a page asks for, for instance through window.open.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void install_navigation_policy(AppWindow* window) {
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  g_signal_connect(window->view, "create", G_CALLBACK(on_create), window);
}

}  // namespace tandemix::webview
