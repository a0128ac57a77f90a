/*
 * Counts the files and bytes of one ZIP run and sends them as job events. The methods update their
 * counters first and then call report, which may drop the event; since the counters are running
 * values, the next event sent makes up for it.
 */
#include "browse/zip_progress.h"

#include <algorithm>
#include <utility>

namespace tandemix {

ZipProgress::ZipProgress(std::string job_id, CancelFlag cancel, ProgressSink sink, ZipClock now)
    : job_id_(std::move(job_id)), cancel_(std::move(cancel)), sink_(std::move(sink)), now_(std::move(now)) {}

void ZipProgress::add_total(std::string_view current) {
  ++total_;
  current_ = std::string(current);
  report(false);
}

void ZipProgress::set_total(std::uint64_t total) {
  total_ = total;
  report(false);
}

void ZipProgress::start_file(std::string_view current, std::uint64_t size) {
  current_ = std::string(current);
  file_bytes_ = 0;
  file_size_ = size;
  file_start_ = now_();
  report(true);
}

void ZipProgress::add_bytes(std::uint64_t n) {
  file_bytes_ += n;
  report(true);
}

void ZipProgress::end_file(bool written) {
  ++done_;
  if (written) ++files_done_;
  report(false);
}

void ZipProgress::report(bool in_file) {
  if (!sink_) return;
  const auto now = now_();
  // A clock that went back counts as no time passed.
  if (sent_any_ && (now < last_event_ || now - last_event_ < kJobEventInterval)) return;
  // The time moves only when an event goes out: after one at 0 ms, a report at 100 ms is dropped
  // and one at 200 ms is sent.
  sent_any_ = true;
  last_event_ = now;
  JobProgress event;
  event.job_id = job_id_;
  event.done = done_;
  // Keeps the total from falling below the files done.
  event.total = std::max(total_, done_);
  event.files_done = files_done_;
  event.current = current_;
  if (in_file) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - file_start_).count();
    event.file_progress = FileProgress{file_bytes_, file_size_, static_cast<std::uint64_t>(std::max<decltype(elapsed)>(elapsed, 0))};
  }
  sink_(event);
}

}  // namespace tandemix
