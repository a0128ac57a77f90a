#pragma once
// The program's secrets in the keychain (the desktop's secret service here): server passwords
// under the server's descriptor, object-storage secrets under the profile id, and the import of
// a secret that only Portavia holds. The only place that reads, writes or deletes them; no secret
// ever reaches a file, a log, a command line or an error text from here.

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

inline constexpr std::string_view kRemotePasswordService = "com.tovik.tandemix.remote";
inline constexpr std::string_view kObjectStorageService = "com.tovik.tandemix.object-storage";
inline constexpr std::string_view kPortaviaObjectStorageService = "com.tovik.portavia.object-storage";

// The item's text; none when it is missing or the keychain cannot answer. Bytes that are not
// UTF-8 fail with "err.objectStorage.secret".
Result<std::optional<std::string>> read_keychain_secret(std::string_view service, std::string_view account);

// The server's stored password; none when there is none. Fails with "err.remote.host" for a bad
// host or user name, "err.remote.badKeychainEntry" for bytes that are not UTF-8.
Result<std::optional<std::string>> read_remote_password(const RemoteSpec& spec);

// Stores the password under the server's descriptor (replacing an earlier one). Fails with
// "err.remote.emptyPassword", "err.remote.host", or the keychain's own message.
Status save_remote_password(const RemoteSpec& spec, const std::string& password);

// Not blank, at most 256 bytes, no control character.
bool validate_profile_id(std::string_view id);

// The profile's secret: the program's own item, else Portavia's, which is then copied into the
// program's service (a failed copy is ignored). Fails with "err.objectStorage.profile",
// "err.objectStorage.secret" (unreadable item) or "err.objectStorage.secretMissing".
Result<std::string> load_object_storage_secret(std::string_view profile_id);

// Whether a secret can be had (importing Portavia's on the way).
Result<bool> has_object_storage_secret(std::string_view profile_id);

// Stores the secret as sent. Fails with "err.objectStorage.secret" (bad id, empty secret, a line
// break in it) or the keychain's own message.
Status save_object_storage_secret(std::string_view profile_id, std::string_view secret);

// Deletes the program's own item only (a missing one counts as deleted); Portavia's stays.
Status forget_object_storage_secret(std::string_view profile_id);

}  // namespace tandemix::remote
