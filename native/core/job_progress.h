#pragma once
// The progress record of a run, sent to every window as the event "job-progress".

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tandemix {

class AppHandle;

// A run's progress events come at most this often, so that a run over many small items keeps the
// page free; each kind of run says which events go at once regardless (a changed count, the end).
inline constexpr std::chrono::milliseconds kJobEventInterval{125};

// Progress of the one file being copied.
struct FileProgress {
  std::optional<std::uint64_t> bytes_done;  // absent when the copy cannot measure it
  std::uint64_t bytes_total = 0;
  std::uint64_t elapsed_ms = 0;
};

struct JobProgress {
  std::string job_id;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint64_t files_done = 0;
  std::optional<std::uint8_t> transfer_percent;
  bool indeterminate = false;
  std::optional<FileProgress> file_progress;
  std::string current;  // path or name; may be empty
  bool finished = false;
  bool cancelled = false;
  std::optional<std::string> error;

  // The last event of a run: counters 0, nothing current, finished.
  static JobProgress final_event(std::string job_id, bool cancelled,
                                 std::optional<std::string> error);
};

// {"bytesDone"?, "bytesTotal", "elapsedMs"}; an absent bytesDone leaves its key out.
nlohmann::ordered_json to_json(const FileProgress& progress);
// All keys in the order the page documents; absent percentage and file progress leave their keys
// out, an absent error is null. Texts keep their bytes (json_text escapes what is not UTF-8).
nlohmann::ordered_json to_json(const JobProgress& progress);

// Sends "job-progress" to every window; callers ignore the outcome, so it reports none.
void emit_job_progress(AppHandle& app, const JobProgress& progress);

// Where a run reports its progress. Runs in every subsystem take one, so that they need not
// know the page: the running program's sink sends "job-progress", a test's sink collects.
using ProgressSink = std::function<void(const JobProgress&)>;

// The sink that sends "job-progress" to every window of `app` (which must outlive it).
ProgressSink job_progress_sink(AppHandle& app);

}  // namespace tandemix
