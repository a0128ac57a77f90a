#pragma once
// The command bodies of remote drives, host keys and the keychain.

#include "core/command_body.h"

namespace tandemix::remote {

// remote_mounts {} -> [RemoteMountInfo], never fails.
CommandResult remote_mounts_command(const CommandArgs& args, const CommandContext& context);
// mount_remote {spec, password, allowInsecure} -> the drive's folder, or an error key.
CommandResult mount_remote_command(const CommandArgs& args, const CommandContext& context);
// unmount_remote {path} -> null, or "err.remote.notOurs" / "err.remote.busy" / "err.remote.unmountFailed".
CommandResult unmount_remote_command(const CommandArgs& args, const CommandContext& context);
// remote_host_keys {host, port} -> RemoteHostKeys, or an error key.
CommandResult remote_host_keys_command(const CommandArgs& args, const CommandContext& context);
// remote_trust_host {host, port, fingerprints} -> null, or an error key.
CommandResult remote_trust_host_command(const CommandArgs& args, const CommandContext& context);
// save_remote_password {spec, password} -> null, or an error key or the keychain's message.
CommandResult save_remote_password_command(const CommandArgs& args, const CommandContext& context);
// load_remote_password {spec} -> the password or null.
CommandResult load_remote_password_command(const CommandArgs& args, const CommandContext& context);
// save_object_storage_secret {profileId, secret} -> null.
CommandResult save_object_storage_secret_command(const CommandArgs& args, const CommandContext& context);
// has_object_storage_secret {profileId} -> bool.
CommandResult has_object_storage_secret_command(const CommandArgs& args, const CommandContext& context);
// forget_object_storage_secret {profileId} -> null.
CommandResult forget_object_storage_secret_command(const CommandArgs& args, const CommandContext& context);
// rdp_available {} -> whether Portavia is found and lists at least one remote-desktop profile.
CommandResult rdp_available_command(const CommandArgs& args, const CommandContext& context);
// rdp_profiles {} -> [{id, name, host}]; empty without Portavia.
CommandResult rdp_profiles_command(const CommandArgs& args, const CommandContext& context);
// rdp_connect {id} -> null, or "err.rdp.unknown" / "err.rdp.open" with its detail.
CommandResult rdp_connect_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix::remote
