/*
 * Reads whole files and writes them with plain POSIX calls, turning errno into an IoError that
 * carries the caller's path. A replacement is built under a hidden temporary name in the target's
 * own folder and takes the real name only after its bytes are synced. Creating a new file writes
 * straight to the final name, since there is no old content to protect. Each error path saves
 * errno before its cleanup calls, because close and unlink may overwrite it.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/random_text.h"
#include "platform/write_all.h"

namespace tandemix {
namespace {

// "a/b.json" gives "a", "/b.json" gives "/" and a bare "b.json" gives ".", so the result can
// always be opened as a folder.
std::string folder_of(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

std::string name_of(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

Result<std::string> read_file_bytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, path);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal arrived before any byte was read; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return IoError::from_errno(err, path);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

Status replace_file_contents(const std::string& file, std::string_view bytes, ReplaceAccess access) {
  const std::string folder = folder_of(file);
  // The sibling shares the target's folder because rename cannot cross file systems. "/d/x.json"
  // is written as "/d/.x.json.", 12 random hex digits and ".tmp"; with O_EXCL a name already taken
  // fails instead of being overwritten.
  const std::string temp = folder + "/." + name_of(file) + "." + random_hex(6) + ".tmp";
  const bool owner_only = access == ReplaceAccess::OwnerOnly;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0666);
  if (fd < 0) return IoError::from_errno(errno, file);
  // For failures while fd is still open. The argument errno is read before the cleanup here can
  // change it.
  const auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return IoError::from_errno(err, file);
  };
  struct stat st {};
  // The umask trims the mode given to open, so the old bits are set explicitly. For a new file
  // stat fails and the mode from open stays.
  if (!owner_only && ::stat(file.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0) return fail(errno);
  if (!write_all(fd, bytes.data(), bytes.size())) return fail(errno);
  // Must come before the rename: otherwise a crash could leave the final name on data that never
  // reached the disk.
  if (::fsync(fd) != 0) return fail(errno);
  // Does not go through fail, which would close the same descriptor number a second time.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return IoError::from_errno(err, file);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return IoError::from_errno(err, file);
  }
  // The new bytes are in place; syncing the folder makes the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok_status();
}

Status create_new_file(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return IoError::from_errno(errno, path);
  const bool written = write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  // Meaningful only when written is false; taken here because close and unlink may change errno.
  const int err = errno;
  close(fd);
  if (written) return ok_status();
  unlink(path.c_str());
  return IoError::from_errno(err, path);
}

}  // namespace tandemix
