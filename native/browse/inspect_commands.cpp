/*
 * Each body reads its arguments by name, calls one function that does the work and turns the
 * outcome into a CommandResult. A failure becomes a CommandError with the error's own text. On
 * success, structured values go through their serializer and CommandResult::serialized, while
 * plain text is moved into the result. None of the bodies uses the context.
 */
#include "browse/inspect_commands.h"

#include "browse/image_thumb.h"
#include "browse/name_search.h"
#include "browse/properties.h"
#include "core/previews.h"

namespace tandemix {

CommandResult preview_info_command(const CommandArgs& args, const CommandContext&) {
  const auto info = preview_info(args.text("path"));
  if (!info) return CommandError{info.error().text()};
  return CommandResult::serialized(serialize_preview_info(info.value()));
}

CommandResult read_text_preview_command(const CommandArgs& args, const CommandContext&) {
  auto text = read_text_preview(args.text("path"), args.u64("maxBytes"));
  if (!text) return CommandError{text.error().text()};
  // The local result is not const, so the text, which may be large, can be moved out instead of
  // copied.
  return std::move(text.value());
}

// A size of 0 is handed on as it is; read_image_thumb takes it to mean 256 pixels.
CommandResult read_image_thumb_command(const CommandArgs& args, const CommandContext&) {
  auto url = read_image_thumb(args.text("path"), args.u32("size"));
  if (!url) return CommandError{url.error().text()};
  return std::move(url.value());
}

// The limit and the hidden flag go on unchanged, so applying them is left to search_in_dir.
CommandResult search_in_dir_command(const CommandArgs& args, const CommandContext&) {
  const auto listing = search_in_dir(args.text("root"), args.text("query"), args.boolean("showHidden"),
                                     args.u64("maxResults"));
  if (!listing) return CommandError{listing.error().text()};
  return CommandResult::serialized(serialize_dir_listing(listing.value()));
}

CommandResult get_properties_command(const CommandArgs& args, const CommandContext&) {
  const auto properties = get_properties(args.text("path"));
  if (!properties) return CommandError{properties.error().text()};
  return CommandResult::serialized(serialize_properties(properties.value()));
}

CommandResult set_permissions_command(const CommandArgs& args, const CommandContext&) {
  // A Status has no value to pass on, so success is answered with null.
  const Status changed = set_permissions(args.text("path"), args.u32("mode"));
  if (!changed) return CommandError{changed.error().text()};
  return nullptr;
}

}  // namespace tandemix
