/*
 * Turns the counters of one delete run into events and sorts its errors. The counting functions
 * change done first and then go through one sender, which also stamps last_event; that stamp lets
 * single entries be held back while whole paths go out at once. The cancel error is made and
 * recognised by the same text, so both sides must keep sharing it.
 */
#include "volumes/delete_progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/error_text.h"
#include "core/invocation.h"
#include "core/path_text.h"

namespace tandemix::volumes {
namespace {

constexpr const char* kCancelled = "Löschen abgebrochen";

void send(DeleteProgress& progress, const std::string& current, std::uint64_t done, std::uint64_t total) {
  JobProgress event;
  event.job_id = progress.job_id;
  event.done = done;
  event.total = total;
  event.files_done = done;
  event.current = current;
  if (progress.events.progress) progress.events.progress(event);
  // The stamp moves even when no sink is set, and a forced send also restarts the interval for
  // add_deleted_entry.
  progress.last_event = progress.calls.now();
}

}  // namespace

// Built once and kept until the program ends, since DeleteProgress holds only a reference to it.
const DeleteCalls& system_delete_calls() {
  static const DeleteCalls calls{
      [] { return DeleteClock::now(); },
      [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); },
      [](int dirfd, const char* name, bool folder) { return unlinkat(dirfd, name, folder ? AT_REMOVEDIR : 0); },
  };
  return calls;
}

// The second sink keeps a reference to the app, so the app must outlive these events.
DeleteEvents app_delete_events(AppHandle& app) {
  return {job_progress_sink(app), [&app](const std::string& path) { emit_network_paths_deleted(app, path); }};
}

DeleteProgress::DeleteProgress(DeleteEvents events_in, std::string job_id_in, CancelFlag cancel_in,
                               const DeleteCalls& calls_in)
    : events(std::move(events_in)),
      job_id(std::move(job_id_in)),
      cancel(std::move(cancel_in)),
      calls(calls_in),
      last_event(calls_in.now()) {}

void report_delete_path(DeleteProgress& progress, const std::string& path) {
  send(progress, path, progress.done, progress.total);
}

void add_deleted_count(DeleteProgress& progress, const std::string& path, std::uint64_t n) {
  progress.done += n == 0 ? 1 : n;
  send(progress, path, progress.done, progress.total);
}

void add_deleted_entry(DeleteProgress& progress, const std::string& path) {
  const bool first = progress.done == 0;
  progress.done += 1;
  // With an interval of 125 ms, entries at 0, 50 and 130 ms send done 1 and 3; the second is
  // counted but shows only in the next event.
  if (first || progress.calls.now() - progress.last_event >= kJobEventInterval) {
    send(progress, path, progress.done, progress.total);
  }
}

void report_delete_total(DeleteProgress& progress) { send(progress, "", 0, progress.total); }

void emit_network_paths_deleted(AppHandle& app, const std::string& path) {
  app.emit("network-paths-deleted", nlohmann::json::array({lossy_text(path)}));
}

IoError delete_cancelled_error() { return IoError::own(IoErrorKind::Interrupted, kCancelled); }

bool is_delete_cancelled(const IoError& error) { return error.code == 0 && error.message == kCancelled; }

std::string delete_error_text(const std::string& path, const IoError& error) {
  if (error.code == EBUSY || error.code == ENOTEMPTY) return marker_text(Marker::NetworkBusy, path);
  return path_error_text(path, error);
}

}  // namespace tandemix::volumes
