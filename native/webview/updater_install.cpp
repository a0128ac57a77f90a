/*
 * Finds the running program through /proc/self/exe and replaces a target file, accepting only an
 * existing regular file before replace_file_contents does the writing.
 */
#include "webview/updater_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/replace_file.h"

namespace tandemix::webview {

Result<std::string> running_executable_path() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n < 0) return IoError::from_errno(errno, "/proc/self/exe");
  // readlink adds no terminating zero, so the length has to come from n.
  std::string path(buf.data(), static_cast<std::size_t>(n));
  // Linux appends this to the link text once the file is unlinked; the path then no longer names
  // the running program.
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
  return replace_file_contents(target, bytes);
}

}  // namespace tandemix::webview
