#pragma once
// A drive's mount log: where its helper writes, and what its text says when the helper gave up.

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix::remote {

// Creates (or empties) the log for appending; the caller closes the descriptor. Fails with
// "err.remote.mountFailed".
Result<int> open_mount_log(const std::string& path);

// The whole log as text; empty when it cannot be read or is not UTF-8.
std::string read_mount_log(const std::string& path);

// The error key for a failed sshfs mount from its log (its own and ssh's messages):
// "err.remote.hostKeyUnknown", "err.remote.hostKeyChanged", "err.remote.auth",
// "err.remote.path", "err.remote.unreachable", else "err.remote.mountFailed".
std::string classify_sshfs_log(std::string_view log);

}  // namespace tandemix::remote
