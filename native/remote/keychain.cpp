#include "remote/keychain.h"

#include "core/path_text.h"
#include "platform/secret_store.h"
#include "platform/text.h"
#include "remote/remote_spec_checks.h"

namespace tandemix::remote {
namespace {

IoError key(const char* k) { return IoError::own(IoErrorKind::InvalidInput, k); }

bool is_control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Result<std::optional<std::string>> read_keychain_secret(std::string_view service, std::string_view account) {
  std::optional<std::string> bytes = find_secret(service, account);
  if (bytes && !is_valid_utf8(*bytes)) return key("err.objectStorage.secret");
  return bytes;
}

Result<std::optional<std::string>> read_remote_password(const RemoteSpec& spec) {
  if (!validate_host_name(spec.host) || !validate_user_name(spec.username)) return key("err.remote.host");
  std::optional<std::string> bytes = find_secret(kRemotePasswordService, remote_descriptor(spec));
  if (bytes && !is_valid_utf8(*bytes)) return key("err.remote.badKeychainEntry");
  return bytes;
}

Status save_remote_password(const RemoteSpec& spec, const std::string& password) {
  if (password.empty()) return key("err.remote.emptyPassword");
  if (!validate_host_name(spec.host) || !validate_user_name(spec.username)) return key("err.remote.host");
  return store_secret(kRemotePasswordService, remote_descriptor(spec), password);
}

bool validate_profile_id(std::string_view id) {
  if (trim_white_space(id).empty() || id.size() > 256) return false;
  for (size_t pos = 0; pos < id.size();) {
    const Utf8Char c = next_utf8_char(id, pos);
    if (c.valid && is_control(c.value)) return false;
    pos += c.length;
  }
  return true;
}

Result<std::string> load_object_storage_secret(std::string_view profile_id) {
  if (!validate_profile_id(profile_id)) return key("err.objectStorage.profile");
  auto own = read_keychain_secret(kObjectStorageService, profile_id);
  if (!own) return own.error();
  if (own.value()) return *own.value();
  auto theirs = read_keychain_secret(kPortaviaObjectStorageService, profile_id);
  if (!theirs) return theirs.error();
  if (!theirs.value()) return key("err.objectStorage.secretMissing");
  // The next read tries the copy again should this one fail.
  store_secret(kObjectStorageService, profile_id, *theirs.value());
  return *theirs.value();
}

Result<bool> has_object_storage_secret(std::string_view profile_id) {
  if (!validate_profile_id(profile_id)) return key("err.objectStorage.profile");
  auto secret = load_object_storage_secret(profile_id);
  if (secret) return true;
  if (secret.error().text() == "err.objectStorage.secretMissing") return false;
  return secret.error();
}

Status save_object_storage_secret(std::string_view profile_id, std::string_view secret) {
  if (!validate_profile_id(profile_id) || secret.empty() ||
      secret.find_first_of("\r\n") != std::string_view::npos) {
    return key("err.objectStorage.secret");
  }
  return store_secret(kObjectStorageService, profile_id, secret);
}

Status forget_object_storage_secret(std::string_view profile_id) {
  if (!validate_profile_id(profile_id)) return key("err.objectStorage.profile");
  return delete_secret(kObjectStorageService, profile_id);
}

}  // namespace tandemix::remote
