#pragma once
// The checks a server description passes before anything is started for it, and the small
// helpers that turn failures into the mount's own error keys.

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// 1 to 253 bytes; with a ":" (brackets stripped) an IP address, else dot-separated labels of 1
// to 63 ASCII letters, digits and "-", none starting or ending with "-".
bool validate_host_name(std::string_view host);

// 1 to 128 bytes of ASCII letters, digits and "$", "+", "-", ".", "@", "_".
bool validate_user_name(std::string_view user);

// The first failing check as its own message: "err.remote.host", "err.remote.username",
// "err.remote.path", "err.remote.basePath", "err.remote.shareMissing", "err.remote.port",
// "err.network.insecureConfirm" (plain FTP without the confirmation) or
// "err.network.localIpOnly" (plain FTP to anything but a private IP address).
Status validate_remote_spec(const RemoteSpec& spec, bool allow_insecure);

// The password; fails with "err.remote.emptyPassword" when there is none.
Result<std::string> empty_password_error(const std::optional<std::string>& password);

// The value; any failure becomes "err.remote.mountFailed" (its cause is not shown to the user).
template <class T>
Result<T> error_to_mount_failed(Result<T> outcome) {
  if (outcome) return outcome;
  return IoError::own(IoErrorKind::Other, "err.remote.mountFailed");
}

// Starting a helper process, opening or duplicating a file: the outcome, else "err.remote.mountFailed".
template <class T>
Result<T> spawn_error_to_mount_failed(Result<T> outcome) { return error_to_mount_failed(std::move(outcome)); }
template <class T>
Result<T> file_error_to_mount_failed(Result<T> outcome) { return error_to_mount_failed(std::move(outcome)); }

// The result of a system call: itself, or "err.remote.mountFailed" when it is -1.
Result<int> os_error_to_mount_failed(int result);

}  // namespace tandemix::remote
