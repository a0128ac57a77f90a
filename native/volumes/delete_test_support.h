#pragma once
// For the tests of the delete engines: a run's progress with recorded events, system calls
// that tests can watch and bend, and small tree builders.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/job_progress.h"
#include "volumes/delete_progress.h"

namespace tandemix::volumes::testing {

// Events of one run as they were sent.
struct RecordedEvents {
  std::mutex mu;
  std::vector<JobProgress> progress;
  std::vector<std::string> deleted_paths;

  DeleteEvents sink() {
    return {[this](const JobProgress& event) {
              std::lock_guard<std::mutex> lock(mu);
              progress.push_back(event);
            },
            [this](const std::string& path) {
              std::lock_guard<std::mutex> lock(mu);
              deleted_paths.push_back(path);
            }};
  }
};

inline std::string folder_path(int dirfd);

// The real removals, recorded in order, with an optional hook before each; waits do not sleep
// unless `real_sleep` is set, and a fake clock advances by each wait.
struct WatchedCalls {
  std::mutex mu;
  std::vector<std::pair<std::string, bool>> removals;  // (full path, folder) in call order
  std::function<void(int dirfd, const std::string& name, bool folder)> before_remove;
  std::function<void(std::chrono::milliseconds)> on_sleep;
  std::atomic<long long> slept_ms{0};
  bool real_sleep = false;
  DeleteClock::time_point clock = DeleteClock::time_point{} + std::chrono::hours(1);
  DeleteCalls calls{
      [this] { return clock; },
      [this](std::chrono::milliseconds span) {
        slept_ms += span.count();
        if (on_sleep) on_sleep(span);
        if (real_sleep) system_delete_calls().sleep(span);
      },
      [this](int dirfd, const char* name, bool folder) {
        if (before_remove) before_remove(dirfd, name, folder);
        {
          std::lock_guard<std::mutex> lock(mu);
          removals.emplace_back(folder_path(dirfd) + "/" + name, folder);
        }
        return system_delete_calls().remove_at(dirfd, name, folder);
      },
  };
};

inline std::string folder_path(int dirfd) {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(dirfd), ignored).string();
}

inline void write_file(const std::string& path, const std::string& text = "x") {
  std::ofstream(path) << text;
}

// A folder holding `files` files named f0, f1, ...
inline void make_files(const std::string& folder, int files) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < files; ++i) write_file(folder + "/f" + std::to_string(i));
}

// The lines of a text file (a fake program's record of its runs); none when it is missing.
inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::size_t entries_below(const std::string& folder) {
  std::size_t n = 0;
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ++n;
  }
  return n;
}

inline bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace tandemix::volumes::testing
