#pragma once
// The program's whole configuration, built into the executable: identity, the main window, the
// page policy, the grants, the updater settings, bundle data, the default icon and the page assets.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_set.h"
#include "config/grants.h"
#include "config/semver.h"

namespace tandemix::config {

// Origins the shell serves its own protocols from. The app itself lives at kAppOrigin; local
// files and the command bridge use the "asset:" and "ipc:" schemes or these loopback forms.
inline constexpr std::string_view kAppOrigin = "tandemix://app";
inline constexpr std::string_view kAssetLoopbackOrigin = "http://asset.tandemix.localhost";
inline constexpr std::string_view kIpcLoopbackOrigin = "http://ipc.tandemix.localhost";

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string description;
  std::string package_name;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };

// One window the shell creates by itself. Optional fields left empty keep the shell's default.
struct WindowConfig {
  std::string label;
  std::string url;  // inside the application's own assets
  std::string title;
  Size inner_size;
  Size min_size;
  std::optional<Size> max_size;
  std::optional<int> x, y;
  bool center = false;
  bool create = true;
  bool file_drop_enabled = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool visible = true, focus = true;
  bool decorations = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  bool shadow = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false;
  std::optional<std::string> theme;  // none: follow the system appearance
  std::optional<bool> devtools;
  std::optional<std::string> user_agent, proxy_url, data_directory, background_color;
  bool incognito = false;
  bool link_previews = true;
  bool javascript_disabled = false;
  bool zoom_hotkeys = false;
};

// One directive of the content-security policy.
struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

// Only the build uses these; they play no part at run time.
struct BuildAddresses {
  std::string dev_url;
  std::string frontend_dist;
};

struct BundleConfig {
  std::vector<std::string> icons;
  std::vector<std::string> external_binaries;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // empty when the build sets none
  std::string pubkey;                  // base64 of a minisign public-key file; empty when unset
  // Plain http to 127.0.0.1 for feed and package: only the test variant of the program, built for
  // a throwaway key and a feed on loopback, sets it; the program itself never does.
  bool allow_loopback_http = false;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row by row
};

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;
  std::vector<CspDirective> csp;
  BuildAddresses build;
  BundleConfig bundle;
  UpdaterConfig updater;
  PackageInfo package;
  std::vector<PermissionFamily> permissions;
  WindowCapability capability;
  Icon default_icon;
  AssetSet assets;
};

// The program's version, the one the context carries ("0.5.18").
std::string_view app_version();

// Builds the context around the caller's asset set; no other input and no side effects.
AppContext build_app_context(AssetSet assets);

// The policy written out: "name sources; name sources", in directive order.
std::string content_security_policy(const AppContext& context);

// True when the window with this label may invoke the shell operation family/operation.
bool grants_allow(const AppContext& context, std::string_view label, std::string_view family,
                  std::string_view operation);

// The 32 x 32 RGBA icon the shell gives windows that set none.
Icon default_window_icon();

}  // namespace tandemix::config
