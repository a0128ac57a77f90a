#pragma once
// The command bodies of volumes and disk images.

#include "core/command_body.h"

namespace tandemix::volumes {

// list_volumes {} -> [VolumeEntry]; never fails.
CommandResult list_volumes_command(const CommandArgs& args, const CommandContext& context);
// eject_volume {path} -> null, or "err.eject.invalidMount", "err.eject.failed␟…", a tool's start error.
CommandResult eject_volume_command(const CommandArgs& args, const CommandContext& context);
// find_dmg_mount {path} -> the image's mount point, or null; never fails.
CommandResult find_dmg_mount_command(const CommandArgs& args, const CommandContext& context);
// mount_dmg {path} -> the image's mount point, or a German sentence.
CommandResult mount_dmg_command(const CommandArgs& args, const CommandContext& context);
// detach_dmg {path} -> null, or a German sentence.
CommandResult detach_dmg_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix::volumes
