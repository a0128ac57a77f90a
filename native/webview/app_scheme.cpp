// The app scheme: serves only the embedded page files, with the page policy as a header, and
// each large command answer once to the page that is waiting for it. Nothing is ever read from
// disk; any other path is 404.
#include <libsoup/soup.h>

#include <cstring>

#include "config/embedded_assets.h"
#include "webview/large_answers.h"
#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {

void finish(WebKitURISchemeRequest* request, int status, std::string body, const std::string& type,
            const std::string& policy) {
  // The stream reads the text where it is (a parked answer is tens of megabytes) and frees it.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
  const auto size = static_cast<gint64>(owned->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // These headers replace the response's own, so the content type goes in here as well: with
  // "nosniff" a style sheet without it is refused.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<ShellApp::Impl*>(data);
  const std::string& policy = app->config.content_security_policy;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  std::string path = parsed ? g_uri_get_path(parsed) : "";
  if (parsed) g_uri_unref(parsed);

  if (host == "app" && path.rfind(kLargeAnswerPath, 0) == 0) {
    auto answer = large_answers().take(path.substr(std::strlen(kLargeAnswerPath)));
    if (!answer) {
      finish(request, 404, "Not Found", "text/plain; charset=utf-8", policy);
      return;
    }
    finish(request, 200, std::move(*answer), "application/json", policy);
    return;
  }
  const config::EmbeddedAsset* asset = host == "app" ? config::find_embedded_asset(path) : nullptr;
  if (!asset) {
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", policy);
    return;
  }
  auto body = config::decompress_asset(*asset);
  if (!body) {
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", policy);
    return;
  }
  finish(request, 200, std::move(*body), config::content_type_for(path), policy);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, ShellApp::Impl* app) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_app_request, app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace tandemix::webview
