#pragma once
// The commands that ask the desktop to open something: a file with its default application, a
// folder in a terminal, a file in the text editor, and the privacy settings (absent here).

#include "core/command_body.h"

namespace tandemix {

// open_default {path} -> null; "open exit Some(n)" / "open exit None" when the opener fails, the
// system error when it cannot start. Paths on object-storage drives fail until they can be fetched.
CommandResult open_default_command(const CommandArgs& args, const CommandContext& context);

// open_terminal {path} -> null: the terminal started in the folder (a file's parent folder);
// the folder's or the start's system error otherwise.
CommandResult open_terminal_command(const CommandArgs& args, const CommandContext& context);

// open_in_editor {path} -> null: the file handed to the default application for text/plain.
CommandResult open_in_editor_command(const CommandArgs& args, const CommandContext& context);

// open_privacy_settings {} -> always "Datenschutz-Einstellungen sind auf diesem System nicht
// verfügbar"; nothing runs.
CommandResult open_privacy_settings_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
