#pragma once
// Reading the object-storage profiles that Portavia keeps in "<data>/Portavia/profiles.json".
// Only reads: neither Portavia's file nor any keychain item is changed.

#include <optional>
#include <string>
#include <vector>

#include "core/command_body.h"
#include "platform/io_error.h"
#include "remote/object_storage_profile.h"

namespace tandemix::remote {

// The S3 and Swift entries of Portavia's profile text that pass the profile check, in file order,
// each with one transfer at a time. Fails with "err.objectStorage.import" for text that is not
// one array of well-formed entries (a key twice, null, a wrong type, a missing required key).
Result<std::vector<ObjectStorageProfile>> parse_portavia_profiles(std::string_view text);

// The profiles of the file below `data_dir` (the user's data folder); none in the file, or no
// readable UTF-8 file, gives none.
Result<std::vector<ObjectStorageProfile>> import_portavia_profiles(const std::string& data_dir);

// import_portavia_object_storage_profiles {} -> array of profiles; "err.objectStorage.noAppDir"
// without a data folder.
CommandResult import_portavia_object_storage_profiles_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix::remote
