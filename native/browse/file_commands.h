#pragma once
// The command bodies of creating, renaming and linking, and of packing and unpacking ZIP archives.

#include "core/command_body.h"

namespace tandemix {

// create_dir {path} -> null, or "err.exists\x1f<path>" or the path error.
CommandResult create_dir_command(const CommandArgs& args, const CommandContext& context);
// create_file {path} -> null, or "err.exists\x1f<path>" or the path error.
CommandResult create_file_command(const CommandArgs& args, const CommandContext& context);
// rename_path {oldPath, newPath} -> null, or "err.exists\x1f<newPath>" or the error text.
CommandResult rename_path_command(const CommandArgs& args, const CommandContext& context);
// create_symlink {target, linkPath} -> null, or "err.exists\x1f<linkPath>" or the path error.
CommandResult create_symlink_command(const CommandArgs& args, const CommandContext& context);
// create_finder_alias {target, linkPath} -> null, or the refusal or osascript's failure.
CommandResult create_finder_alias_command(const CommandArgs& args, const CommandContext& context);
// zip_create {srcs, dst, jobId?} -> null, or the error text. With a jobId the run is a job:
// cancel_job stops it (answer null, nothing left) and it sends "job-progress" with a final event.
CommandResult zip_create_command(const CommandArgs& args, const CommandContext& context);
// zip_extract {src, dstDir, jobId?} -> null, or the error text; a jobId as for zip_create.
CommandResult zip_extract_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
