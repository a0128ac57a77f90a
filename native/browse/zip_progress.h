#pragma once
// The progress and cancel request of one packing or unpacking run that the page follows as a
// job: files done of the files known so far, the bytes of the file at hand, and the flag that
// stops the run at its next entry or chunk.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/cancel_flag.h"
#include "core/job_progress.h"

namespace tandemix {

using ZipClock = std::function<std::chrono::steady_clock::time_point()>;

// What a run that stopped on its flag answers, after removing everything it had made. The
// command answers null for it, as for a cancelled copy, so the text is never shown.
inline constexpr std::string_view kZipCancelledText = "ZIP abgebrochen";

// Used by the run's own thread only. Events carry `done` and `filesDone` as the files finished
// (unpacking: `done` also counts file entries skipped), `total` as the files known so far, and
// while a file is under way its bytes as `fileProgress`. The first report is always sent, later
// ones at most every 125 ms; the final event is the command's.
class ZipProgress {
 public:
  // A run nobody follows: no events, never cancelled.
  ZipProgress() = default;
  ZipProgress(std::string job_id, CancelFlag cancel, ProgressSink sink,
              ZipClock now = std::chrono::steady_clock::now);

  bool cancelled() const { return cancel_.is_cancelled(); }
  // Packing finds its files while it walks: one more to do.
  void add_total(std::string_view current);
  // Unpacking knows them from the archive's directory.
  void set_total(std::uint64_t total);
  // The file at `current` of `size` bytes begins.
  void start_file(std::string_view current, std::uint64_t size);
  void add_bytes(std::uint64_t n);
  // The file at hand is finished; `written` false for an entry that was skipped.
  void end_file(bool written);

 private:
  void report(bool in_file);

  std::string job_id_;
  CancelFlag cancel_;
  ProgressSink sink_;
  ZipClock now_ = std::chrono::steady_clock::now;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t files_done_ = 0;
  std::string current_;
  std::uint64_t file_bytes_ = 0;
  std::uint64_t file_size_ = 0;
  std::chrono::steady_clock::time_point file_start_{};
  std::chrono::steady_clock::time_point last_event_{};
  bool sent_any_ = false;
};

}  // namespace tandemix
