#pragma once
// Tests only: what the copy tests share: a sink that records every event, a context over a
// scratch folder, file helpers, and a gate that holds a copy in the middle of a file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/job_progress.h"
#include "jobs/copy_context.h"
#include "jobs/copy_routes.h"
#include "jobs/file_calls.h"

namespace tandemix::copy_test {

namespace fs = std::filesystem;

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline bool exists_entry(const std::string& path) {
  return fs::symlink_status(path).type() != fs::file_type::not_found;
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Records every event with its JSON text; any thread.
class RecordingSink {
 public:
  ProgressSink sink() {
    return [this](const JobProgress& event) {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back(event);
      texts_.push_back(to_json(event).dump());
      changed_.notify_all();
    };
  }
  std::vector<JobProgress> events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(mu_);
    return texts_;
  }
  std::vector<JobProgress> file_events() {
    std::vector<JobProgress> out;
    for (const auto& event : events()) {
      if (event.file_progress) out.push_back(event);
    }
    return out;
  }
  // Waits (up to 20 s) until at least `count` file events have come.
  bool wait_for_file_events(std::size_t count) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      std::size_t n = 0;
      for (const auto& event : events_) n += event.file_progress.has_value();
      return n >= count;
    });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<JobProgress> events_;
  std::vector<std::string> texts_;
};

// A copy held at a point until the test lets it go; the copy's thread calls arrive().
class Hold {
 public:
  void arrive() {
    std::unique_lock<std::mutex> lock(mu_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  bool wait_arrived() {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool released_ = false;
};

// The system's calls, except that the copy writes `first_bytes` of its file, then waits at
// `hold` until the test releases it, then copies the rest.
inline FileCalls calls_held_after(Hold& hold, std::size_t first_bytes) {
  FileCalls calls = system_file_calls();
  auto calls_made = std::make_shared<int>(0);
  calls.copy_file_range = [&hold, first_bytes, calls_made, real = calls.copy_file_range](
                              int in, int out, size_t length) {
    if (++*calls_made == 2) hold.arrive();
    return real(in, out, *calls_made == 1 ? first_bytes : length);
  };
  return calls;
}

// The calls as a file system without unnamed files answers them (network and FUSE ones mostly):
// the copy then writes a named temporary sibling.
inline FileCalls without_unnamed_files(FileCalls calls) {
  calls.open = [real = calls.open](const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return real(path, flags, mode);
  };
  return calls;
}

// A run's context with the routes given (none set by default) and a recording sink.
struct ContextFixture {
  RecordingSink events;
  CopyRoutes routes;
  CancelFlag cancel;
  CopyContext context{"job-t", cancel, events.sink(), 1, routes};
};

}  // namespace tandemix::copy_test
