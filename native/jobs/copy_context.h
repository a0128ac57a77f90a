#pragma once
// The shared state of one copy run: its id, cancel flag and event sink, the counters the
// events show, the throttle of item events, the link-following depth and the WebDAV volume of
// the current item. Created by the engine, one per run, written only by the run's thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancel_flag.h"
#include "core/job_progress.h"
#include "jobs/webdav_upload.h"
#include "volumes/webdav_lookup.h"

namespace tandemix {

class FileProgressThread;
struct CopyRoutes;

// A WebDAV volume that the system mounted: the server's URL and where it is mounted.
using WebDavMount = volumes::WebDavMount;

using CopyClock = std::function<std::chrono::steady_clock::time_point()>;

struct CopyContext {
  CopyContext(std::string job_id, CancelFlag cancel, ProgressSink sink, std::uint64_t total,
              const CopyRoutes& routes, CopyClock now = std::chrono::steady_clock::now);
  ~CopyContext();
  CopyContext(const CopyContext&) = delete;
  CopyContext& operator=(const CopyContext&) = delete;

  // Present while the current item's destination lies on a system-mounted WebDAV volume.
  std::optional<WebDavMount> webdav_target;
  // The logins of the run's WebDAV servers, each looked up once.
  WebDavLogins webdav_logins;
  std::string job_id;
  CancelFlag cancel;
  ProgressSink sink;  // callable from any thread
  std::uint64_t done = 0;        // items finished
  std::uint64_t total = 0;       // items of the run
  std::uint64_t files_done = 0;  // files and links copied
  std::chrono::steady_clock::time_point last_event_time{};
  // The `done` of the last item event; the largest value means "none yet, send the next one".
  std::uint64_t last_reported_done = std::numeric_limits<std::uint64_t>::max();
  std::uint32_t link_depth = 0;  // symbolic links being followed right now
  // The destination folder whose entries are being copied, made sure of just before; the
  // parents of a file in it need no look-up.
  std::string ready_folder;
  // Whether this run created ready_folder: a name in it exists only if the run put it there.
  bool ready_folder_created = false;
  // Present while a move copies its item (its source goes once the copy is on the medium): the
  // files put in place since the current folder began, synced with that folder at its end.
  std::optional<std::vector<std::string>> unsynced_files;
  const CopyRoutes& routes;
  CopyClock now;

  // Whether the current destination lies on a WebDAV volume (exactly while the target is set).
  bool on_webdav() const { return webdav_target.has_value(); }
  // The run's file progress thread, started on first use; null when it cannot be started.
  FileProgressThread* progress_thread();

 private:
  std::unique_ptr<FileProgressThread> progress_thread_;
  bool progress_thread_failed_ = false;
};

// An event of the run with its counters (total at least done) and `current`, nothing else set.
JobProgress progress_event(const CopyContext& context, std::string_view current);

// Sends the item event of the run with `current` (a path or name, may be empty), unless `done`
// is unchanged since the last item event and less than 125 ms have passed (by the context's
// clock, also when that clock went back).
void report_item_progress(CopyContext& context, std::string_view current);

}  // namespace tandemix
