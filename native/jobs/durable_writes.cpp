#include "jobs/durable_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "jobs/file_calls.h"

namespace tandemix {

namespace {

enum class Synced { Yes, Unopenable };

// A file system that offers no sync answers EINVAL or EROFS: nothing to wait for there.
Result<Synced> sync_path(const std::string& path, int flags) {
  const FileCalls& calls = file_calls();
  const int fd = calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags, 0);
  if (fd < 0) {
    // A copy keeps its source's mode, which may deny reading even to the owner.
    if (errno == EACCES || errno == EPERM) return Synced::Unopenable;
    return IoError::from_errno(errno, path);
  }
  const int synced = calls.fsync(fd);
  const int err = errno;
  ::close(fd);
  if (synced != 0 && err != EINVAL && err != EROFS) return IoError::from_errno(err, path);
  return Synced::Yes;
}

}  // namespace

Status sync_files_then_folder(const std::vector<std::string>& files, const std::string& folder) {
  bool unopenable = false;
  for (const std::string& file : files) {
    Result<Synced> synced = sync_path(file, 0);
    if (!synced.ok()) return synced.error();
    unopenable = unopenable || synced.value() == Synced::Unopenable;
  }
  if (!folder.empty()) {
    Result<Synced> synced = sync_path(folder, O_DIRECTORY);
    if (!synced.ok()) return synced.error();
    unopenable = unopenable || synced.value() == Synced::Unopenable;
  }
  // What cannot be opened is synced with everything else; rare enough to take the whole system.
  if (unopenable) ::sync();
  return ok_status();
}

}  // namespace tandemix
