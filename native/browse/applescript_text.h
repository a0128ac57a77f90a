#pragma once
// Text that goes into an AppleScript program, and the errors of starting "osascript".

#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/io_error.h"

namespace tandemix {

// The text made safe inside a double-quoted AppleScript string (quotes not added): "\" doubled,
// then '"' escaped. Text holding a line feed, carriage return or NUL fails (invalid input) with
// the key "err.path.invalidChar".
Result<std::string> escape_applescript_string(std::string_view text);

// "osascript: <the system error's text>", for when the program could not be started.
std::string osascript_spawn_error_text(const IoError& error);

// A run of "osascript" that could not start becomes an error whose text is
// osascript_spawn_error_text; a run that happened passes on unchanged, whatever its status.
Result<ChildOutcome> map_osascript_spawn_error(Result<ChildOutcome> run);

}  // namespace tandemix
