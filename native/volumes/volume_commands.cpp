/*
 * Connects the volume and disk image functions to the command interface: the bodies take the path
 * from the arguments where they need one, call the function and turn its outcome into a
 * CommandResult. A failed Status or Result becomes a CommandError with its text, and a success
 * without a value becomes null.
 */
#include "volumes/volume_commands.h"

#include "core/path_functions.h"
#include "volumes/disk_images.h"
#include "volumes/eject_volume.h"
#include "volumes/volume_list.h"

namespace tandemix::volumes {

CommandResult list_volumes_command(const CommandArgs& args, const CommandContext& context) {
  return CommandResult::serialized(volume_entries_json(list_volumes()));
}

CommandResult eject_volume_command(const CommandArgs& args, const CommandContext& context) {
  // The path is passed on as received, without the tilde expansion of the disk image commands.
  const Status ejected = eject_volume(args.text("path"));
  if (!ejected) return CommandError{ejected.error().text()};
  return nullptr;
}

CommandResult find_dmg_mount_command(const CommandArgs& args, const CommandContext& context) {
  const std::optional<std::string> mounted = find_image_mount(expand_tilde(args.text("path")));
  // An image that is not mounted is an ordinary answer, hence null and no error.
  if (!mounted) return nullptr;
  return *mounted;
}

CommandResult mount_dmg_command(const CommandArgs& args, const CommandContext& context) {
  const Result<std::string> mounted = mount_dmg(expand_tilde(args.text("path")));
  if (!mounted) return CommandError{mounted.error().text()};
  return mounted.value();
}

CommandResult detach_dmg_command(const CommandArgs& args, const CommandContext& context) {
  const Status detached = detach_dmg(expand_tilde(args.text("path")));
  if (!detached) return CommandError{detached.error().text()};
  return nullptr;
}

}  // namespace tandemix::volumes
