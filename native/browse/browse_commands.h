#pragma once
// The command bodies of folder listing, path questions and folder watching.

#include "core/command_body.h"

namespace tandemix {

// list_dir {path, showHidden} -> DirListing, or the listing's error text.
CommandResult list_dir_command(const CommandArgs& args, const CommandContext& context);
// path_exists {path} -> bool.
CommandResult path_exists_command(const CommandArgs& args, const CommandContext& context);
// navigation_root {path} -> text or null.
CommandResult navigation_root_command(const CommandArgs& args, const CommandContext& context);
// path_is_network {path} -> bool; every failure answers false.
CommandResult path_is_network_command(const CommandArgs& args, const CommandContext& context);
// home_dir {} -> text, or "Home-Verzeichnis nicht gefunden".
CommandResult home_dir_command(const CommandArgs& args, const CommandContext& context);
// watch_path {paneId, path} -> null, or the error text; a failure keeps the earlier watcher.
CommandResult watch_path_command(const CommandArgs& args, const CommandContext& context);
// unwatch_pane {paneId} -> null, always.
CommandResult unwatch_pane_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
