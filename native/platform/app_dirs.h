#pragma once
// The program's own folder for data that outlives a run (settings, drive folders, logs): on this
// system $XDG_DATA_HOME/Tandemix, default ~/.local/share/Tandemix. It stands for both the
// "Application Support/Tandemix" and the settings folder "tandemix" of the macOS layout.

#include <optional>
#include <string>

namespace tandemix {

// The folder's path (not created): $XDG_DATA_HOME/Tandemix when that variable holds an absolute
// path, else <home_dir>/.local/share/Tandemix; none when neither gives one. Pass
// user_home_dir() (core/path_functions.h) as home_dir.
std::optional<std::string> app_support_dir(const std::optional<std::string>& home_dir);

}  // namespace tandemix
