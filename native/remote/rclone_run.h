#pragma once
// Running rclone against a server: obscuring its password, waiting for a short child with a
// deadline, and one run with the drive's settings.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/io_error.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// Runs the child to its end or until `limit` has passed, then kills it: fails with
// "err.remote.keyscanTimeout" at the deadline, and with `start_failure` (an own message) when
// the child cannot be started. Output must stay small (a few lines).
Result<ChildOutcome> wait_child_with_timeout(ChildRequest request, std::chrono::milliseconds limit,
                                             const char* start_failure);

// rclone's obscured form of the password, which is handed over on standard input only (no line
// feed added). Fails with "err.remote.rcloneMissing" (rclone cannot be started),
// "err.remote.keyscanTimeout" (no answer within `limit`) or "err.remote.obscure".
Result<std::string> obscure_password(const std::string& rclone, const std::string& password,
                                     std::chrono::milliseconds limit = std::chrono::seconds(15));

// Runs rclone with the arguments and the server's settings, standard input empty, and waits for
// its end (no deadline). Uses the obscured password when one is given and not empty, else the
// keychain's (none stored: "err.remote.emptyPassword"). A non-zero status is the caller's to
// judge; fails when rclone is missing, the password cannot be had, or with
// "Das Netzlaufwerk konnte nicht abgefragt werden" when it cannot be started.
Result<ChildOutcome> run_remote_rclone(const RemoteSpec& spec, const std::optional<std::string>& obscured_password,
                                       std::vector<std::string> args);

}  // namespace tandemix::remote
