#pragma once
// An object-storage account (S3 or Swift) as the page sends it: reading and writing its JSON
// form, the check every entry point runs, and its translation into rclone settings. The secret
// never lives in the profile; it joins only the child's environment.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/io_error.h"
#include "remote/rclone_env.h"

namespace tandemix::remote {

enum class ObjectStorageProtocol : std::uint8_t { S3, Swift };
enum class SwiftAuthVersion : std::uint8_t { V2, V3 };

struct ObjectStorageProfile {
  std::string id;
  std::string name;
  ObjectStorageProtocol protocol = ObjectStorageProtocol::S3;
  std::string endpoint;
  std::string region;
  std::string container;  // bucket or container, optionally "/" and a prefix; empty: all
  bool path_style = true;
  std::string access_key;
  std::string username;
  std::string swift_project;
  std::string swift_user_domain;
  std::string swift_project_domain;
  std::string swift_identity_path = "/identity/v3";
  SwiftAuthVersion swift_auth_version = SwiftAuthVersion::V3;
  std::uint8_t parallel_transfers = 1;

  bool operator==(const ObjectStorageProfile&) const = default;
};

// "s3" or "swift".
std::string protocol_text(ObjectStorageProtocol protocol);

// "<protocol>://<id>", the drive's descriptor.
std::string object_storage_descriptor(const ObjectStorageProfile& profile);

// The profile from its JSON form: keys matched exactly, unknown keys ignored, defaults for
// missing optional keys, nothing trimmed. Fails (invalid input) naming the first missing
// required key, a key given twice, a null or mistyped value, or an unknown protocol or version.
Result<ObjectStorageProfile> deserialize_object_storage_profile(const nlohmann::json& value);

// The reader the command table uses for an `ObjectStorageProfile` argument: the problem, or none.
std::optional<std::string> read_object_storage_profile(const nlohmann::json& value);

// The JSON form with all fifteen keys in their fixed order.
nlohmann::ordered_json object_storage_profile_json(const ObjectStorageProfile& profile);

// None, or the error key of the first failed test: "err.objectStorage.profile", ".endpoint",
// ".container", ".s3Credentials" or ".swiftCredentials". Looks at neither keychain nor network.
std::optional<std::string> validate_object_storage_profile(const ObjectStorageProfile& profile);

// The backend settings of the profile for rclone's remote TANDEMIX, every pair always present
// in a fixed order; the secret is the only place it is passed.
EnvPairs build_object_storage_rclone_env(const ObjectStorageProfile& profile, const std::string& secret);

// "TANDEMIX:" followed by the container without outer "/" (an S3 bucket name lower-cased).
std::string object_storage_container_root(const ObjectStorageProfile& profile);

}  // namespace tandemix::remote
