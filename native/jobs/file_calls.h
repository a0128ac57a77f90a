#pragma once
// The system calls and the wait that the file layer of a copy makes, behind one seam so that
// tests can make any of them fail with a chosen errno or record the waits.

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <functional>

namespace tandemix {

// Each call returns as the system call does (-1 with errno set on failure).
struct FileCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  // From the current offsets of both descriptors, at most `length` bytes.
  std::function<ssize_t(int in, int out, size_t length)> copy_file_range;
  std::function<ssize_t(int fd, void* buffer, size_t length)> read;
  std::function<ssize_t(int fd, const void* buffer, size_t length)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd, uid_t owner, gid_t group)> fchown;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd, const timespec times[2])> futimens;
  std::function<int(int fd, const char* name, const void* value, size_t size)> fsetxattr;
  std::function<int(const char* target, const char* link)> symlink;
  std::function<int(const char* path)> unlink;
  // Waits of the retry loop (100 ms steps).
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The calls in use: the system's, or a test's while a ScopedFileCalls is alive.
const FileCalls& file_calls();

// The system's calls, as a base for a test's replacement.
FileCalls system_file_calls();

// Tests only: replaces the calls for the whole process while in scope (not nestable).
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileCalls calls);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls calls_;
};

}  // namespace tandemix
