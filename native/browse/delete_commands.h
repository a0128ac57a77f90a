#pragma once
// The command bodies of the Trash move and of deletion with undo.

#include "core/command_body.h"

namespace tandemix {

// move_to_trash {paths} -> null, or the Trash move's error text or marker.
CommandResult move_to_trash_command(const CommandArgs& args, const CommandContext& context);
// stage_delete_for_undo {paths} -> StagedDelete {token, items}, or the error text or marker.
CommandResult stage_delete_for_undo_command(const CommandArgs& args, const CommandContext& context);
// paths_have_trash {paths} -> whether every existing item's volume takes a Trash.
CommandResult paths_have_trash_command(const CommandArgs& args, const CommandContext& context);
// undo_staged_delete {items} -> null, or the error text.
CommandResult undo_staged_delete_command(const CommandArgs& args, const CommandContext& context);
// finalize_staged_delete {items} -> null, or the Trash move's error text.
CommandResult finalize_staged_delete_command(const CommandArgs& args, const CommandContext& context);
// cleanup_expired_undo {} -> null, or the first failing Trash move's error text.
CommandResult cleanup_expired_undo_command(const CommandArgs& args, const CommandContext& context);
// delete_permanently {paths} -> null, or the refusal or the first failing removal's text.
CommandResult delete_permanently_command(const CommandArgs& args, const CommandContext& context);
// undo_keep_ms {} -> how long a local deletion stays undoable, in milliseconds.
CommandResult undo_keep_ms_command(const CommandArgs& args, const CommandContext& context);
// force_delete_admin {paths} -> null, or the refusal, the runner's error or the survivors.
CommandResult force_delete_admin_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
