#include "webview/updater_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace tandemix::webview {
namespace {

std::string dir_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status write_all(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError::from_errno(errno, path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_status();
}

}  // namespace

Result<std::string> running_executable_path() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n < 0) return IoError::from_errno(errno, "/proc/self/exe");
  std::string path(buf.data(), static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    return IoError::own(IoErrorKind::NotFound, "the running program file has been removed", path);
  return path;
}

Status replace_file_atomically(const std::string& target, std::string_view bytes) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) return IoError::from_errno(errno, target);
  if (!S_ISREG(old.st_mode))
    return IoError::own(IoErrorKind::InvalidInput, "the program to replace is not a regular file", target);

  const std::string dir = dir_of(target);
  std::string temp = dir + "/." + name_of(target) + ".update-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, dir);

  auto fail = [&](IoError error) -> Status {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return error;
  };
  if (auto ok = write_all(fd, bytes, temp); !ok) return fail(ok.error());
  if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(IoError::from_errno(errno, temp));
  if (::fsync(fd) != 0) return fail(IoError::from_errno(errno, temp));
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return fail(IoError::from_errno(errno, temp));
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(IoError::from_errno(errno, target));

  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return ok_status();
}

}  // namespace tandemix::webview
