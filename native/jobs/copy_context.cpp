/*
 * Keeps one copy run's counters and turns them into progress events for its sink, with repeated
 * item events throttled and the thread for file events made on first request.
 */
#include "jobs/copy_context.h"

#include <algorithm>
#include <system_error>

#include "jobs/progress_thread.h"

namespace tandemix {

CopyContext::CopyContext(std::string job_id_, CancelFlag cancel_, ProgressSink sink_,
                         std::uint64_t total_, const CopyRoutes& routes_, CopyClock now_)
    : job_id(std::move(job_id_)),
      cancel(std::move(cancel_)),
      sink(std::move(sink_)),
      total(total_),
      routes(routes_),
      now(std::move(now_)) {}

// Defaulted here because the header only declares FileProgressThread, and the unique_ptr needs the
// full type to delete it.
CopyContext::~CopyContext() = default;

FileProgressThread* CopyContext::progress_thread() {
  if (!progress_thread_ && !progress_thread_failed_) {
    try {
      progress_thread_ = std::make_unique<FileProgressThread>(sink);
    } catch (const std::system_error&) {
      // Remembered so that later calls return null at once instead of trying to start the thread
      // again.
      progress_thread_failed_ = true;  // the copy goes on without file events
    }
  }
  return progress_thread_.get();
}

JobProgress progress_event(const CopyContext& context, std::string_view current) {
  JobProgress event;
  event.job_id = context.job_id;
  event.done = context.done;
  event.total = std::max(context.total, context.done);
  event.files_done = context.files_done;
  event.current = std::string(current);
  return event;
}

void report_item_progress(CopyContext& context, std::string_view current) {
  const auto now = context.now();
  // A changed count goes out at once: after an event at 4, a call at 5 is sent without waiting,
  // while a second call at 5 has to wait out the interval.
  if (context.done == context.last_reported_done &&
      (now < context.last_event_time || now - context.last_event_time < kJobEventInterval)) {
    return;
  }
  context.last_event_time = now;
  context.last_reported_done = context.done;
  if (context.sink) context.sink(progress_event(context, current));
}

}  // namespace tandemix
