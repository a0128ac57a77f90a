#pragma once
// The program's own drives as the page sees them: the command remote_mounts.

#include <optional>
#include <string>
#include <vector>

#include "core/command_body.h"

namespace tandemix::remote {

// One drive of the list.
struct RemoteMountInfo {
  std::string path;                      // the drive's folder, as recorded (bytes)
  std::optional<std::string> home_path;  // object-storage drives: the folder to open
  std::string label;
  std::string descriptor;
};

// Every object-storage drive, and every other drive whose folder is still a mount point (a
// server whose mount vanished stays registered but is left out), in registration order.
std::vector<RemoteMountInfo> list_remote_mounts();

// remote_mounts {} -> [{path, homePath, label, descriptor}] in this key order, paths in their
// text form. Never fails.
CommandResult remote_mounts_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix::remote
