#pragma once
// Putting a verified program in place of the installed one.

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix::webview {

// The path of the running executable (from /proc/self/exe).
Result<std::string> running_executable_path();

// Replaces the existing regular file `target` with `bytes` (replace_file_contents: the old
// file's mode kept). On failure the old file is untouched and no temporary file is left behind.
Status replace_file_atomically(const std::string& target, std::string_view bytes);

}  // namespace tandemix::webview
