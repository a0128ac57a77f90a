#pragma once
// The command bodies of folder listing, path questions and folder watching.

#include "shell/command_body.h"

namespace tandemix {

// list_dir {path, showHidden} -> DirListing, or the listing's error text.
CommandResult list_dir_command(const CommandArgs& args, const webview::CommandContext& context);
// path_exists {path} -> bool.
CommandResult path_exists_command(const CommandArgs& args, const webview::CommandContext& context);
// navigation_root {path} -> text or null.
CommandResult navigation_root_command(const CommandArgs& args, const webview::CommandContext& context);
// home_dir {} -> text, or "Home-Verzeichnis nicht gefunden".
CommandResult home_dir_command(const CommandArgs& args, const webview::CommandContext& context);
// watch_path {paneId, path} -> null, or the error text; a failure keeps the earlier watcher.
CommandResult watch_path_command(const CommandArgs& args, const webview::CommandContext& context);
// unwatch_pane {paneId} -> null, always.
CommandResult unwatch_pane_command(const CommandArgs& args, const webview::CommandContext& context);

}  // namespace tandemix
