#pragma once
// The commands the desktop bridge answers: the version, the Dock badge and the file clipboard.

#include "core/command_body.h"

namespace tandemix {

// app_version {} -> "0.5.18".
CommandResult app_version_command(const CommandArgs& args, const CommandContext& context);

// set_dock_badge {label?} -> null: absent, null and "" remove the badge; a text holding a NUL
// changes nothing.
CommandResult set_dock_badge_command(const CommandArgs& args, const CommandContext& context);

// clipboard_write_files {paths} -> null: the files (tildes expanded) on the clipboard; "no paths"
// for an empty list, else the bridge's message.
CommandResult clipboard_write_files_command(const CommandArgs& args, const CommandContext& context);

// clipboard_read_files {} -> the paths of the files on the clipboard, in its order.
CommandResult clipboard_read_files_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
