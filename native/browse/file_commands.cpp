#include "browse/file_commands.h"

#include "browse/command_answer.h"
#include "browse/create_rename.h"
#include "browse/links.h"
#include "browse/zip_pack.h"
#include "browse/zip_unpack.h"

namespace tandemix {

CommandResult create_dir_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(create_dir(args.text("path")));
}

CommandResult create_file_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(create_file(args.text("path")));
}

CommandResult rename_path_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(rename_path(args.text("oldPath"), args.text("newPath")));
}

CommandResult create_symlink_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(create_symlink(args.text("target"), args.text("linkPath")));
}

CommandResult create_finder_alias_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(create_finder_alias(args.text("target"), args.text("linkPath")));
}

CommandResult zip_create_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(zip_create(args.text_list("srcs"), args.text("dst")));
}

CommandResult zip_extract_command(const CommandArgs& args, const CommandContext& context) {
  return null_or_error(zip_extract(args.text("src"), args.text("dstDir")));
}

}  // namespace tandemix
