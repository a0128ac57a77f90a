#pragma once
// The folder for the program's short-lived files.

#include <string>

namespace tandemix {

// TMPDIR when set and not empty, else XDG_RUNTIME_DIR when set and not empty, else "/tmp".
std::string temp_dir();

}  // namespace tandemix
