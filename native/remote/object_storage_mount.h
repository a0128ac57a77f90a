#pragma once
// Registering an object-storage profile as a drive: nothing is mounted; the storage is probed
// once, an empty placeholder folder is made under the mount root, and a record added.

#include <string>

#include "core/command_body.h"
#include "platform/io_error.h"
#include "remote/object_storage_profile.h"

namespace tandemix::remote {

// Probes the storage with the secret, makes the drive's folder and empty log, and registers it;
// answers the folder. Fails with "err.remote.rcloneMissing", "err.remote.label", the probe's
// classified key ("err.remote.unreachable", "err.objectStorage.signature", ...; nothing is made
// then), "err.remote.mountDir", "err.remote.noAppDir" or "err.remote.mountFailed" (a folder made
// before such a failure is removed again when empty).
Result<std::string> mount_object_storage_profile(const ObjectStorageProfile& profile, const std::string& secret);

// mount_object_storage {profile} -> the drive folder: the check, the secret, the registration.
CommandResult mount_object_storage_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix::remote
