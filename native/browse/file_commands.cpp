#include "browse/file_commands.h"

#include "browse/command_answer.h"
#include "browse/create_rename.h"
#include "browse/links.h"
#include "browse/zip_pack.h"
#include "browse/zip_progress.h"
#include "browse/zip_unpack.h"
#include "core/job_manager.h"

namespace tandemix {
namespace {

// Runs `work` as the job the page names with `jobId`, if it names one: registered so that
// cancel_job reaches it, reporting "job-progress" and, at its end, the final event. A cancelled
// run answers null, as a cancelled copy does; without an id the work runs unfollowed.
template <class Work>
CommandResult zip_job(const CommandArgs& args, const CommandContext& context, Work work) {
  const std::optional<std::string> job_id = args.optional_text("jobId");
  if (!job_id) {
    ZipProgress unfollowed;
    return null_or_error(work(unfollowed));
  }
  const ProgressSink sink = job_progress_sink(*context.app);
  CancelFlag flag;
  std::optional<std::string> error;
  {
    RegisteredRun run(context.get<JobManager>(), *job_id);
    flag = run.flag();
    ZipProgress progress(*job_id, flag, sink);
    error = work(progress);
  }
  if (error && *error == kZipCancelledText) error.reset();
  sink(JobProgress::final_event(*job_id, flag.is_cancelled(), error));
  return null_or_error(error);
}

}  // namespace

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
  return zip_job(args, context, [&](ZipProgress& progress) {
    return zip_create(args.text_list("srcs"), args.text("dst"), progress);
  });
}

CommandResult zip_extract_command(const CommandArgs& args, const CommandContext& context) {
  return zip_job(args, context, [&](ZipProgress& progress) {
    return zip_extract(args.text("src"), args.text("dstDir"), progress);
  });
}

}  // namespace tandemix
