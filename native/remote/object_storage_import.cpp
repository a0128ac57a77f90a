/*
 * Turns Portavia's JSON profile list into this program's object-storage profiles. The command
 * works out the data folder, the file reader loads the text below it, and the parser checks each
 * element with read_entry before it looks at the protocol and validates the profile. A malformed
 * element fails the whole import, while a well-formed one with another protocol or a failed
 * profile check is only left out. A file that cannot be opened or is not UTF-8 counts as an empty
 * list, not as an error.
 */
#include "remote/object_storage_import.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/app_dirs.h"
#include "platform/json_read.h"
#include "platform/json_write.h"
#include "platform/text.h"

namespace tandemix::remote {
namespace {

using nlohmann::json;

IoError import_failed() { return IoError::own(IoErrorKind::Other, "err.objectStorage.import"); }

// One element read as Portavia writes it; none when it is malformed.
struct PortaviaProfile {
  std::string protocol;
  ObjectStorageProfile profile;
};

std::optional<PortaviaProfile> read_entry(const json& value) {
  if (!value.is_object()) return std::nullopt;
  // Covers all keys of the entry, also those not read below, so a repeated key makes even a
  // desktop entry malformed.
  for (const auto& [key, item] : value.items()) {
    if (is_duplicate_key(item)) return std::nullopt;
  }
  PortaviaProfile entry;
  ObjectStorageProfile& p = entry.profile;
  // The pointers lead into `entry`, which must stay in place until the loop is done. An absent
  // optional key leaves the profile's default; a key that is present but null is no string and
  // fails.
  const struct {
    const char* key;
    bool required;
    std::string* out;
  } texts[] = {{"id", true, &p.id},
               {"name", true, &p.name},
               {"protocol", true, &entry.protocol},
               {"objectEndpoint", false, &p.endpoint},
               {"objectRegion", false, &p.region},
               {"objectContainer", false, &p.container},
               {"objectAccessKey", false, &p.access_key},
               {"username", false, &p.username},
               {"swiftProject", false, &p.swift_project},
               {"swiftUserDomain", false, &p.swift_user_domain},
               {"swiftProjectDomain", false, &p.swift_project_domain},
               {"swiftIdentityPath", false, &p.swift_identity_path}};
  for (const auto& t : texts) {
    const auto it = value.find(t.key);
    if (it == value.end()) {
      if (t.required) return std::nullopt;
      continue;
    }
    if (!it->is_string()) return std::nullopt;
    *t.out = it->get<std::string>();
  }
  if (const auto it = value.find("objectPathStyle"); it != value.end()) {
    if (!it->is_boolean()) return std::nullopt;
    p.path_style = it->get<bool>();
  }
  if (const auto it = value.find("swiftAuthVersion"); it != value.end()) {
    // A value that is not a string equals neither text and so is refused too. "v3" and an absent
    // key both leave the default.
    if (*it == "v2") {
      p.swift_auth_version = SwiftAuthVersion::V2;
    } else if (*it != "v3") {
      return std::nullopt;
    }
  }
  // Set whatever the file says: an entry with "parallelTransfers":4 still comes out with 1.
  p.parallel_transfers = 1;
  return entry;
}

}  // namespace

Result<std::vector<ObjectStorageProfile>> parse_portavia_profiles(std::string_view text) {
  const std::optional<json> doc = read_json_text(text);
  if (!doc || !doc->is_array()) return import_failed();
  std::vector<ObjectStorageProfile> kept;
  for (const json& element : *doc) {
    std::optional<PortaviaProfile> entry = read_entry(element);
    if (!entry) return import_failed();
    // Compared by exact case, so "S3" is skipped. This comes after read_entry, so a malformed
    // entry of a foreign protocol still fails the import.
    if (entry->protocol != "s3" && entry->protocol != "swift") continue;
    entry->profile.protocol = entry->protocol == "s3" ? ObjectStorageProtocol::S3 : ObjectStorageProtocol::Swift;
    // The check answers an error when the profile is invalid, so a value here means "leave it
    // out".
    if (validate_object_storage_profile(entry->profile)) continue;
    kept.push_back(std::move(entry->profile));
  }
  return kept;
}

Result<std::vector<ObjectStorageProfile>> import_portavia_profiles(const std::string& data_dir) {
  std::ifstream in(join_path(join_path(data_dir, "Portavia"), "profiles.json"), std::ios::binary);
  if (!in) return std::vector<ObjectStorageProfile>{};
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad() || !is_valid_utf8(text.str())) return std::vector<ObjectStorageProfile>{};
  return parse_portavia_profiles(text.str());
}

CommandResult import_portavia_object_storage_profiles_command(const CommandArgs&, const CommandContext&) {
  // The data folder is the parent of the program's own folder inside it.
  const std::optional<std::string> own = app_support_dir(user_home_dir());
  const auto split = own ? split_last_component(*own) : std::nullopt;
  if (!split || split->parent.empty()) return CommandError{"err.objectStorage.noAppDir"};
  const auto profiles = import_portavia_profiles(std::string(split->parent));
  if (!profiles) return CommandError{profiles.error().text()};
  // Made as an array from the start, so that no profiles answer as [] and not as null.
  nlohmann::ordered_json answer = nlohmann::ordered_json::array();
  for (const ObjectStorageProfile& p : profiles.value()) answer.push_back(object_storage_profile_json(p));
  return CommandResult::serialized(json_text(answer));
}

}  // namespace tandemix::remote
