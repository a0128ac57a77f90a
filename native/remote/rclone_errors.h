#pragma once
// Reading the error output of rclone and of the SSH tools: what kind of failure it tells of, and
// its lines cleaned for a message.

#include <string>
#include <string_view>
#include <vector>

namespace tandemix::remote {

// The error key for a connection failure, from the first rule that matches the lower-cased
// text: "err.objectStorage.signature", "err.remote.hostKeyChanged", "err.remote.auth",
// "err.remote.unreachable", "err.remote.certificate", else "err.remote.mountFailed".
std::string classify_connection_error(std::string_view text);

// The lines of the text, each without control characters, white space at its ends and leading
// "^D" echoes; empty lines dropped.
std::vector<std::string> clean_output_lines(std::string_view text);

}  // namespace tandemix::remote
