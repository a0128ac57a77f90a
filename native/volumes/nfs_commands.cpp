#include "volumes/nfs_commands.h"

#include "volumes/nfs_mount.h"

namespace tandemix::volumes {

CommandResult mount_nfs_command(const CommandArgs& args, const CommandContext&) {
  // The table's reader has checked the record already.
  Result<NfsSpec> spec = read_nfs_spec_json(args.record("spec"));
  if (!spec) return CommandError{spec.error().text()};
  Result<std::string> folder = mount_nfs(spec.value());
  if (!folder) return CommandError{folder.error().text()};
  return folder.value();
}

}  // namespace tandemix::volumes
