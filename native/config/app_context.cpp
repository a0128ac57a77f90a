/*
 * Assembles the program's configuration as one AppContext value, from constants written here and
 * the settings other parts of the namespace supply. build_app_context takes the caller's asset set
 * and fills the parts one by one. The two functions after it only read a finished context: one
 * writes its directives out as a single policy string, the other passes a window label and an
 * operation to the capability check.
 */
#include "config/app_context.h"

#include <utility>

#include "config/update_feed.h"

namespace tandemix::config {
namespace {

constexpr const char* kVersion = "0.5.18";

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Tandemix";
  w.inner_size = {1280, 800};
  w.min_size = {900, 500};
  w.center = true;
  w.create = true;
  w.file_drop_enabled = true;
  return w;  // every other setting keeps the shell's default, as the struct's initialisers say
}

std::vector<CspDirective> policy() {
  // Inline styles may run but inline scripts may not: script-src lacks 'unsafe-inline', so an
  // inline script needs its hash added to the policy.
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "blob:", "asset:", std::string(kAssetLoopbackOrigin)}},
      {"font-src", {"'self'", "data:"}},
      {"connect-src", {"'self'", "ipc:", std::string(kIpcLoopbackOrigin)}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"form-action", {"'none'"}},
  };
}

}  // namespace

std::string_view app_version() { return kVersion; }

AppContext build_app_context(AssetSet assets) {
  AppContext c;
  // kVersion also feeds the parsed package version below, so the two cannot drift apart.
  c.identity = {"Tandemix", kVersion, "com.tovik.tandemix"};
  c.windows.push_back(main_window());
  c.csp = policy();
  c.build = {"http://localhost:5173", "../ui/dist"};
  c.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns"};
  c.bundle.external_binaries = {"binaries/rclone"};
  c.updater = update_feed_settings();
  // The version is a constant of this file: it always parses.
  c.package = {"Tandemix", SemVer::parse(kVersion).value(), "Tandemix \u2014 Dual-Pane File Manager f\u00fcr Linux",
               "tandemix"};
  c.permissions = permission_catalogue();
  c.capability = window_capability();
  c.default_icon = default_window_icon();
  c.assets = std::move(assets);
  return c;
}

std::string content_security_policy(const AppContext& context) {
  std::string out;
  for (const auto& directive : context.csp) {
    // The separator goes before every directive but the first, so none trails: a with x and y,
    // then b with z, gives "a x y; b z".
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const auto& source : directive.sources) out += " " + source;
  }
  return out;
}

bool grants_allow(const AppContext& context, std::string_view label, std::string_view family,
                  std::string_view operation) {
  return capability_allows(context.capability, label, family, operation);
}

}  // namespace tandemix::config
