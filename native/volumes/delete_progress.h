#pragma once
// The progress of one permanent delete on a network location: the counters behind its
// "job-progress" events, the "network-paths-deleted" event, and the error texts of the run.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/cancel_flag.h"
#include "core/job_progress.h"
#include "platform/io_error.h"

namespace tandemix {
class AppHandle;
}

namespace tandemix::volumes {

using DeleteClock = std::chrono::steady_clock;

class RemovalWorkers;

// The system calls of the delete engines, replaceable in tests (a swap between listing and
// removal, a removal that keeps failing busy, waits that do not sleep).
struct DeleteCalls {
  std::function<DeleteClock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
  // unlinkat(dirfd, name, folder ? AT_REMOVEDIR : 0): 0, or -1 with errno set.
  std::function<int(int dirfd, const char* name, bool folder)> remove_at;
};

// The real calls.
const DeleteCalls& system_delete_calls();

// Where a run's events go: "job-progress" and "network-paths-deleted" (the app, or a recorder).
struct DeleteEvents {
  ProgressSink progress;
  std::function<void(const std::string& path)> path_deleted;
};

// The events of the running program.
DeleteEvents app_delete_events(AppHandle& app);

// The progress state of one run; used by the run's own thread only.
struct DeleteProgress {
  DeleteProgress(DeleteEvents events, std::string job_id, CancelFlag cancel,
                 const DeleteCalls& calls = system_delete_calls());
  DeleteEvents events;
  std::string job_id;
  CancelFlag cancel;
  const DeleteCalls& calls;
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0: unknown
  DeleteClock::time_point last_event;
  std::uint64_t workers_started = 0;  // threads of the parallel removal, for the benchmark
  // The run's removal threads: made by its first parallel removal, reused, ended with the run.
  std::shared_ptr<RemovalWorkers> removal_workers;

  bool cancelled() const { return cancel.is_cancelled(); }
};

// Sends done, total and the path as current.
void report_delete_path(DeleteProgress& progress, const std::string& path);
// Counts a whole path (at least 1) and always sends.
void add_deleted_count(DeleteProgress& progress, const std::string& path, std::uint64_t n);
// Counts one entry; sends for the first entry of the run, then at most once per 125 ms.
void add_deleted_entry(DeleteProgress& progress, const std::string& path);
// Sends the total of the plan (done 0).
void report_delete_total(DeleteProgress& progress);

// Sends "network-paths-deleted" with the path as its one text (invalid UTF-8 replaced).
void emit_network_paths_deleted(AppHandle& app, const std::string& path);

// The engines' error when the run's flag is set: "Löschen abgebrochen".
IoError delete_cancelled_error();
bool is_delete_cancelled(const IoError& error);

// The run's error for a requested path: the busy marker for the system's EBUSY or ENOTEMPTY,
// else "<path>: <error>". An error an engine rewrote into its own text never becomes the marker.
std::string delete_error_text(const std::string& path, const IoError& error);

}  // namespace tandemix::volumes
