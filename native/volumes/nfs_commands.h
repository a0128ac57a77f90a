#pragma once
// The command body of NFS drives.

#include "core/command_body.h"

namespace tandemix::volumes {

// mount_nfs {spec} -> the drive's folder, or an "err.nfs." key.
CommandResult mount_nfs_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix::volumes
