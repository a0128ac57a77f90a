/*
 * Keeps a fixed image on disk and gives its path. The folder comes from the environment and may be
 * shared, as /tmp is, so the file is created exclusively, and one already there is accepted only
 * when it is a regular file of the effective user. The file name is fixed, so later calls find the
 * first call's file.
 */
#include "bridge/drag_icon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/path_text.h"

namespace tandemix::bridge {

namespace {

constexpr unsigned char kPng[] = {
    // signature
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,
    // IHDR: 1 x 1, 8 bits, truecolour with alpha
    0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
    0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89,
    // IDAT: one scanline, filter 0 and four zero bytes
    0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05,
    0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4,
    // IEND
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// The signature and the three chunks: 8 + 25 + 22 + 12 = 67.
static_assert(sizeof kPng == 67);

// An empty variable counts as unset, so the next choice is tried.
const char* set_variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// lstat judges a link itself, not the file it points to, so a link is refused even when it leads
// to a file of this user.
bool is_users_file(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

std::string_view drag_icon_png() { return {reinterpret_cast<const char*>(kPng), sizeof kPng}; }

std::string drag_icon_folder() {
  if (const char* tmp = set_variable("TMPDIR")) return tmp;
  if (const char* runtime = set_variable("XDG_RUNTIME_DIR")) return runtime;
  return "/tmp";
}

Result<std::string> drag_icon_file() {
  const std::string path = join_path(drag_icon_folder(), "tandemix_drag.png");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Saved first, because the lstat in is_users_file may overwrite errno.
    const int err = errno;
    // Made by an earlier call: used as it is.
    if (err == EEXIST && is_users_file(path)) return path;
    return IoError::from_errno(err);
  }
  const std::string_view png = drag_icon_png();
  const ssize_t written = ::write(fd, png.data(), png.size());
  // A short write sets no errno, so it is reported as EIO.
  const int write_err = written < 0 ? errno : EIO;
  const bool complete = written == static_cast<ssize_t>(png.size());
  // Closed in either case; a failing close counts as a failed write, since data may be lost there
  // too.
  if (::close(fd) != 0 || !complete) {
    // errno belongs to close only when the write was complete, and must be read before unlink can
    // change it.
    const int err = complete ? errno : write_err;
    ::unlink(path.c_str());
    return IoError::from_errno(err);
  }
  return path;
}

}  // namespace tandemix::bridge
