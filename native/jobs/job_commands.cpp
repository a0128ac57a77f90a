/*
 * Turns the page's arguments into a copy job, runs it and answers the outcome. A run is registered
 * under its id before the copying starts, so that a cancel command arriving meanwhile finds the
 * flag the run works with; the final event follows once the run has left the registry. The
 * conflict check stands apart: it resolves the drive behind each destination and asks the object
 * storage, the remote server or the file system accordingly.
 */
#include "jobs/job_commands.h"

#include "browse/list_dir.h"
#include "core/file_functions.h"
#include "core/job_manager.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "drives/resolve_drive.h"
#include "jobs/copy_journal.h"
#include "jobs/copy_routes.h"
#include "jobs/job_item.h"
#include "jobs/run_copy_job.h"
#include "remote/object_storage_lookup.h"
#include "core/path_components.h"
#include "remote/rclone_remote_lookup.h"

namespace tandemix {

namespace {

// Whether the destination exists on the program's own remote drive, asked of its server.
Result<bool> exists_on_remote_drive(const std::string& destination, const remote::RemoteMountMatch& drive) {
  const std::string path = normalize_path(destination);
  const std::string mount = normalize_path(drive.mount_path);
  const auto split = split_last_component(path);
  // The drive's own root counts as existing without a request, and so does a path that has no last
  // component to look for.
  if (path_equals(path, mount) || !split) return true;
  const std::string parent = split->parent.empty() ? mount : std::string(split->parent);
  auto entries = list_remote_dir_rclone(parent, drive);
  // A listing that fails is passed on as an error, so an unreachable folder is not mistaken for a
  // free name.
  if (!entries.ok()) return entries.error();
  const std::string name = lossy_text(split->name);
  for (const RemoteEntry& entry : entries.value()) {
    if (entry.name == name) return true;
  }
  return false;
}

Result<bool> destination_exists(const std::string& destination) {
  const drives::Drive drive = drives::resolve_drive(destination);
  if (const auto* mount = drive.object_storage()) return remote::object_storage_path_exists(*mount);
  if (const auto* server = drive.rclone_server()) return exists_on_remote_drive(destination, *server);
  return exists_no_follow(destination);
}

}  // namespace

CommandResult run_job_command(const CommandArgs& args, const CommandContext& context) {
  CopyJob job;
  job.job_id = args.text("jobId");
  job.kind = job_kind_from_text(args.text("kind"));
  job.items = job_items_from_json(args.record("items"));
  if (auto request = args.optional_record("objectStorage")) {
    job.object_storage = object_storage_request_from_json(*request);
  }
  const ProgressSink sink = job_progress_sink(*context.app);
  const CopyRoutes& routes = context.get<CopyRoutes>();
  // Declared outside the block because the final event still asks it after the registration is
  // gone; copies share one flag, so a cancel set through the registry shows here.
  CancelFlag flag;
  std::optional<std::string> error;
  {
    // Leaves the registry when the run ends, also when it throws (then no final event is sent
    // and the call answers the failure).
    RegisteredRun run(context.get<JobManager>(), job.job_id);
    flag = run.flag();
    // Declared after the registration and therefore destroyed before it: the journal entry ends
    // while the run is still registered.
    const CopyJournalEntry journal(copy_journal_folder(), destination_roots(job));
    error = run_copy_job(job, flag, sink, routes);
  }
  sink(JobProgress::final_event(job.job_id, flag.is_cancelled(), error));
  if (error) return CommandError{*error};
  return nullptr;
}

CommandResult check_conflicts_command(const CommandArgs& args, const CommandContext& context) {
  nlohmann::json conflicts = nlohmann::json::array();
  for (const JobItem& item : job_items_from_json(args.record("items"))) {
    const Result<bool> exists = destination_exists(expand_tilde(item.dst));
    // One failed look-up ends the whole check; conflicts found so far are not answered.
    if (!exists.ok()) return CommandError{exists.error().text()};
    if (exists.value()) conflicts.push_back(item.dst);
  }
  return conflicts;
}

CommandResult cancel_job_command(const CommandArgs& args, const CommandContext& context) {
  cancel_job(context.get<JobManager>(), args.text("jobId"));
  return nullptr;
}

}  // namespace tandemix
