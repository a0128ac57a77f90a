#pragma once
// Progress of the one file being copied: the byte counter and measured file the copy updates,
// and the run's progress thread "tandemix-copy-p", which sends a file event every 500 ms while
// a file is armed. One thread serves the whole run, armed per file: starting a thread costs
// about as much as copying a small file.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/job_progress.h"

namespace tandemix {

struct CopyContext;

// Shared by the copying thread (which counts and names the measured file) and the progress
// thread (which reads both once per tick).
class FileProgressState {
 public:
  // Adds copied bytes; lock-free.
  void add_bytes(std::uint64_t n) { counted_.fetch_add(n, std::memory_order_relaxed); }
  std::uint64_t bytes_counted() const { return counted_.load(std::memory_order_relaxed); }
  // Restarts the counter at 0 and names the file whose size also counts (none: only the counter).
  void set_source(std::optional<std::string> path);
  std::optional<std::string> measured_path() const;
  // The source's size as the copy read it when it opened the source; the first one noted stays.
  void note_source_size(std::uint64_t size);
  std::optional<std::uint64_t> source_size() const;

 private:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  std::atomic<std::uint64_t> counted_{0};
  std::atomic<std::uint64_t> source_size_{kUnknown};
  mutable std::mutex mu_;
  std::optional<std::string> measured_;  // guarded by mu_
};

// set_progress_source: restarts the counter and names the measured file; nothing without a state.
void set_progress_source(FileProgressState* state, std::optional<std::string> path);

inline constexpr std::chrono::milliseconds kFileEventInterval{500};

class FileProgressThread {
 public:
  // Starts the thread; throws std::system_error when it cannot be started.
  explicit FileProgressThread(ProgressSink sink);
  // Ends and joins the thread.
  ~FileProgressThread();
  FileProgressThread(const FileProgressThread&) = delete;
  FileProgressThread& operator=(const FileProgressThread&) = delete;

  // From now until disarm, every 500 ms: `event` with its file progress: the bytes of `state`
  // (none when `measure` is false), at most the source's size (as `state` noted it, else read
  // from the file `event.current` at the first event; 0 when unreadable), and the milliseconds
  // since this call.
  void arm(std::shared_ptr<FileProgressState> state, JobProgress event, bool measure);
  // Ends the reports of the armed file; no event of it is sent once this returns. Answers whether
  // the file had an event.
  bool disarm();

 private:
  void loop();
  void send_tick(std::chrono::steady_clock::time_point now);  // with mu_ held

  ProgressSink sink_;
  std::mutex mu_;
  std::condition_variable wake_;
  // All guarded by mu_.
  bool quit_ = false;
  bool armed_ = false;
  bool idle_ = false;  // the thread waits without a deadline and needs a wake-up to arm
  std::uint64_t generation_ = 0;
  unsigned ticks_ = 0;
  std::chrono::steady_clock::time_point armed_at_;
  std::shared_ptr<FileProgressState> state_;
  JobProgress event_;
  bool measure_ = false;
  std::thread thread_;  // last: started once the fields above exist
};

// One file's progress as the copy functions hold it; an empty handle reports nothing.
struct FileProgressHandle {
  std::shared_ptr<FileProgressState> state;
  FileProgressThread* thread = nullptr;
  FileProgressState* get() const { return state.get(); }
};

// Arms the run's progress thread for one file: `current` (the source) is shown in the events,
// the source's size is bytesTotal, `measure` is false when bytes cannot be measured.
FileProgressHandle start_file_progress(CopyContext& context, std::string_view current, bool measure);

// Disarms it; no event of this file follows. Answers whether the file had a file event.
bool stop_file_progress(const FileProgressHandle& handle);

}  // namespace tandemix
