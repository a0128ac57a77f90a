#pragma once
// The command bodies that look into files: previews, thumbnails, the name search and the
// properties with their permissions.

#include "core/command_body.h"

namespace tandemix {

// preview_info {path} -> PreviewInfo, or the system's text.
CommandResult preview_info_command(const CommandArgs& args, const CommandContext& context);
// read_text_preview {path, maxBytes} -> text, or the system's text.
CommandResult read_text_preview_command(const CommandArgs& args, const CommandContext& context);
// read_image_thumb {path, size} -> PNG data URL, or the system's text or "Thumbnail nicht gefunden".
CommandResult read_image_thumb_command(const CommandArgs& args, const CommandContext& context);
// search_in_dir {root, query, showHidden, maxResults} -> DirListing, or the root's walk error.
CommandResult search_in_dir_command(const CommandArgs& args, const CommandContext& context);
// get_properties {path} -> FileProperties, or "<path>: <system text>".
CommandResult get_properties_command(const CommandArgs& args, const CommandContext& context);
// set_permissions {path, mode} -> null, or "<path>: <system text>".
CommandResult set_permissions_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
