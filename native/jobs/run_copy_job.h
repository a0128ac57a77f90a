#pragma once
// The copy engine behind run_job: the job's items one after another, each by its route (the
// local tree copy, or a handler of copy_routes.h), with item events and a first-failure end.

#include <optional>
#include <string>
#include <vector>

#include "core/cancel_flag.h"
#include "core/job_progress.h"
#include "jobs/copy_context.h"
#include "jobs/job_item.h"

namespace tandemix {

struct CopyRoutes;

// Runs the job and answers its error text, or none when every item was done or the cancel flag
// was seen. Sends the initial item event and the item events, not the final event.
std::optional<std::string> run_copy_job(const CopyJob& job, const CancelFlag& cancel,
                                        const ProgressSink& sink, const CopyRoutes& routes,
                                        CopyClock now = std::chrono::steady_clock::now);

// The destinations of the job's items as the run writes them ("~" expanded): what the copy
// journal records.
std::vector<std::string> destination_roots(const CopyJob& job);

// The request of a copy job that leads wholly into or out of one object-storage drive: derived
// from the items when each has exactly one side on the same drive in the same direction, else
// the page's; none when neither.
std::optional<ObjectStorageTransferRequest> object_storage_request_of(const CopyJob& job,
                                                                     const CopyRoutes& routes);

}  // namespace tandemix
