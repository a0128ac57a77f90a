/*
 * Fills a FileCalls table with the real system calls and decides which table file_calls() hands
 * out: a replacement while g_calls points to one, the system's otherwise. The atomic pointer lets
 * threads started inside a test's scope see the replacement.
 */
#include "jobs/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace tandemix {

FileCalls system_file_calls() {
  FileCalls calls;
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  calls.copy_file_range = [](int in, int out, size_t length) {
    // Null offsets make the kernel use and advance both descriptors' own positions, so repeated
    // calls continue where the last one stopped.
    return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
  };
  calls.read = [](int fd, void* buffer, size_t length) { return ::read(fd, buffer, length); };
  calls.write = [](int fd, const void* buffer, size_t length) { return ::write(fd, buffer, length); };
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
  calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  calls.futimens = [](int fd, const timespec times[2]) { return ::futimens(fd, times); };
  calls.fsetxattr = [](int fd, const char* name, const void* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, 0);
  };
  calls.symlink = [](const char* target, const char* link) { return ::symlink(target, link); };
  calls.unlink = [](const char* path) { return ::unlink(path); };
  calls.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  return calls;
}

namespace {

const FileCalls& system_calls() {
  // Never deleted, so the reference stays valid during static destruction too.
  static const FileCalls* calls = new FileCalls(system_file_calls());
  return *calls;
}

std::atomic<const FileCalls*> g_calls{nullptr};

}  // namespace

const FileCalls& file_calls() {
  const FileCalls* replaced = g_calls.load();
  return replaced ? *replaced : system_calls();
}

// Publishes the member's address, so this object must outlive every thread still using the table.
ScopedFileCalls::ScopedFileCalls(FileCalls calls) : calls_(std::move(calls)) { g_calls.store(&calls_); }

// Resets to null, not to an earlier replacement, so an inner scope would end an outer one's too.
ScopedFileCalls::~ScopedFileCalls() { g_calls.store(nullptr); }

}  // namespace tandemix
