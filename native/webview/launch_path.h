#pragma once
// Which file a restart starts: the program as it was launched, found again the way the shell that
// launched it found it. Not /proc/self/exe: after an update that names the replaced file.

#include <optional>
#include <string>
#include <string_view>

namespace tandemix::webview {

// argv[0] when it holds a "/" (made absolute against `working_dir`); else the first entry of the
// search path (":"-separated, an empty entry meaning the working folder) that holds an executable
// file of that name. Symbolic links are kept, never resolved. None when neither gives a file.
std::optional<std::string> launch_path(std::string_view argv0, std::string_view search_path,
                                       std::string_view working_dir);

}  // namespace tandemix::webview
