/*
 * Looks up a scheme's default application through GIO and copies out its desktop-entry path.
 */
#include "platform/uri_scheme_handler.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace tandemix {

std::optional<std::string> uri_scheme_handler_file(const std::string& scheme) {
  GAppInfo* app = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (!app) return std::nullopt;
  std::optional<std::string> file;
  if (G_IS_DESKTOP_APP_INFO(app)) {
    // The name belongs to app, so it is copied before the unref below.
    if (const char* name = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app))) file = name;
  }
  g_object_unref(app);
  return file;
}

}  // namespace tandemix
