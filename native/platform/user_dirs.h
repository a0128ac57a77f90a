#pragma once
// The user's named folders (desktop, documents …) as the desktop's user-dirs settings name them.

#include <optional>
#include <string>

namespace tandemix {

enum class UserFolder { Desktop, Documents, Download, Pictures, Music, Videos };

// The folder the user-dirs settings name for `which`: an absolute path other than "/" and other
// than `home`; none when unset. The settings are read once per process (GLib caches them), so
// HOME and XDG_CONFIG_HOME must be set before the first call.
std::optional<std::string> user_folder(UserFolder which, const std::string& home);

}  // namespace tandemix
