/*
 * Reads an NFS request and answers the folder it was mounted at, or the text of the first error.
 */
#include "volumes/nfs_commands.h"

#include "platform/desktop_mount.h"
#include "volumes/nfs_gvfs_mount.h"

namespace tandemix::volumes {

CommandResult mount_nfs_command(const CommandArgs& args, const CommandContext& context) {
  // The table's reader has checked the record already.
  Result<NfsSpec> spec = read_nfs_spec_json(args.record("spec"));
  if (!spec) return CommandError{spec.error().text()};
  const auto hooks = context.state ? context.state->try_get<DesktopMountHooks>() : nullptr;
  // Missing hooks are passed on as null, because a mount through the kernel's client does not need
  // them.
  Result<std::string> folder = mount_nfs_export(spec.value(), hooks ? hooks.get() : nullptr);
  if (!folder) return CommandError{folder.error().text()};
  return folder.value();
}

}  // namespace tandemix::volumes
