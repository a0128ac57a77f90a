#pragma once
// The command bodies of copy and move jobs and of cancelling a run.

#include "core/command_body.h"

namespace tandemix {

// run_job {jobId, kind, items, objectStorage?, remoteStorage?} -> null, or the run's error
// text. Registers the run under jobId while it lasts, runs it with the CopyRoutes of the
// managed state and sends the final "job-progress" event.
CommandResult run_job_command(const CommandArgs& args, const CommandContext& context);

// check_conflicts {items} -> the `dst` texts (as sent) of the items whose destination exists.
CommandResult check_conflicts_command(const CommandArgs& args, const CommandContext& context);

// cancel_job {jobId} -> null; sets the flag registered under the id, if any.
CommandResult cancel_job_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
