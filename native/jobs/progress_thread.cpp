#include "jobs/progress_thread.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>

#include "jobs/copy_context.h"

namespace tandemix {

void FileProgressState::set_source(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(mu_);
  counted_.store(0, std::memory_order_relaxed);
  measured_ = std::move(path);
}

std::optional<std::string> FileProgressState::measured_path() const {
  std::lock_guard<std::mutex> lock(mu_);
  return measured_;
}

void FileProgressState::note_source_size(std::uint64_t size) {
  std::uint64_t unknown = kUnknown;
  source_size_.compare_exchange_strong(unknown, size);
}

std::optional<std::uint64_t> FileProgressState::source_size() const {
  const std::uint64_t size = source_size_.load();
  if (size == kUnknown) return std::nullopt;
  return size;
}

void set_progress_source(FileProgressState* state, std::optional<std::string> path) {
  if (state) state->set_source(std::move(path));
}

FileProgressThread::FileProgressThread(ProgressSink sink)
    : sink_(std::move(sink)), thread_([this] { loop(); }) {}

FileProgressThread::~FileProgressThread() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void FileProgressThread::arm(std::shared_ptr<FileProgressState> state, JobProgress event,
                             bool measure) {
  std::lock_guard<std::mutex> lock(mu_);
  armed_ = true;
  ++generation_;
  ticks_ = 0;
  armed_at_ = std::chrono::steady_clock::now();
  state_ = std::move(state);
  event_ = std::move(event);
  measure_ = measure;
  // A thread in a timed wait finds the new file at its deadline; only an idle one needs waking,
  // so a run of small files costs no wake-ups.
  if (idle_) wake_.notify_one();
}

bool FileProgressThread::disarm() {
  // Taking the lock waits for an event being sent; after it the thread sees the change.
  std::lock_guard<std::mutex> lock(mu_);
  const bool ticked = armed_ && ticks_ > 0;
  armed_ = false;
  ++generation_;
  state_.reset();
  return ticked;
}

void FileProgressThread::loop() {
  pthread_setname_np(pthread_self(), "tandemix-copy-p");  // a failure only loses the name
  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    if (!armed_) {
      idle_ = true;
      wake_.wait(lock, [this] { return quit_ || armed_; });
      idle_ = false;
      continue;
    }
    const std::uint64_t generation = generation_;
    const auto deadline = armed_at_ + kFileEventInterval * (ticks_ + 1);
    wake_.wait_until(lock, deadline, [&] { return quit_ || generation_ != generation; });
    if (quit_ || generation_ != generation || !armed_) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now < deadline) continue;
    ++ticks_;
    send_tick(now);
  }
}

void FileProgressThread::send_tick(std::chrono::steady_clock::time_point now) {
  // Read here rather than when armed: most files are done long before their first event.
  if (!state_->source_size()) {
    struct stat st {};
    state_->note_source_size(stat(event_.current.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
  }
  FileProgress file;
  file.bytes_total = *state_->source_size();
  file.elapsed_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - armed_at_).count());
  if (measure_) {
    std::uint64_t seen = state_->bytes_counted();
    if (auto path = state_->measured_path()) {
      struct stat st {};
      if (lstat(path->c_str(), &st) == 0) seen = std::max<std::uint64_t>(seen, st.st_size);
    }
    file.bytes_done = std::min(file.bytes_total, seen);
  }
  JobProgress event = event_;
  event.file_progress = file;
  if (sink_) sink_(event);  // under the lock, so that disarm waits for it
}

FileProgressHandle start_file_progress(CopyContext& context, std::string_view current, bool measure) {
  FileProgressHandle handle;
  handle.state = std::make_shared<FileProgressState>();
  handle.thread = context.progress_thread();
  if (!handle.thread) return handle;
  handle.thread->arm(handle.state, progress_event(context, current), measure);
  return handle;
}

bool stop_file_progress(const FileProgressHandle& handle) {
  return handle.thread && handle.thread->disarm();
}

}  // namespace tandemix
