#pragma once
// The command bodies of the synchronisation previews.

#include "core/command_body.h"

namespace tandemix {

// sync_preview {previewId, src, dst, deleteExtra, ignorePatterns, verifyChecksums, maxFileSize?}
// -> the one-way preview's lines, or the comparison's error text. Registered under previewId
// while it runs, so cancel_job ends it ("Synchronisationsvorschau abgebrochen"); an empty id
// fails with "Ungültige Vorschaukennung".
CommandResult sync_preview_command(const CommandArgs& args, const CommandContext& context);

// sync_two_way_preview {previewId, left, right, ignorePatterns, verifyChecksums, maxFileSize?}
// -> the two-way preview's lines; otherwise as sync_preview.
CommandResult sync_two_way_preview_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
