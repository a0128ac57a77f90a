/*
 * Copies a file, link or folder tree to a name that must be free. The public function first
 * refuses a folder that would land inside itself, then copy_item looks at the type without
 * following links and hands over to the matching copier. Folders call copy_item again for each
 * entry, so the recursion runs through that one function. The first failure ends the whole copy,
 * and nothing already made is removed; the made flag tells the caller whether the top target came
 * from this call.
 */
#include "platform/tree_copy.h"
#include "platform/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tandemix {

namespace {

// Closes the descriptor on every way out of the copy, including the early error returns.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Avoids a double slash when the folder is the root: "/" and "a" give "/a". The folder must not be
// empty, because back() needs a character.
std::string join(const std::string& folder, const char* name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The bytes from `in` to `out`: copy_file_range, or read and write where the system cannot.
Status copy_bytes(int in, int out, const std::string& source) {
  bool ranged = true;
  std::vector<char> buffer;
  for (;;) {
    if (ranged) {
      // Null offsets make the call use and advance both file positions. Each pass therefore
      // continues where the last one ended, and a switch to read and write later picks up at the
      // same place.
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return ok_status();
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return IoError::from_errno(errno, source);
      }
      ranged = false;  // nothing was copied by the failed call
      buffer.resize(1 << 20);
    }
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return ok_status();
    if (got < 0) {
      if (errno == EINTR) continue;
      return IoError::from_errno(errno, source);
    }
    // write may take fewer bytes than offered, so the rest is offered again until the whole block
    // is out.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        // A write error carries no path here, since this function only knows the source; copy_file
        // sees the empty path and fills in the target.
        return IoError::from_errno(errno);
      }
      done += put;
    }
  }
}

Status copy_file(const std::string& source, const struct stat& st, const std::string& target, bool* made) {
  Fd in{::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) return IoError::from_errno(errno, source);
  // O_EXCL makes the existence check and the creation one step, and it refuses a dangling link
  // too. Mode 0600 keeps the content private until the source's mode is set at the end.
  Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return IoError::from_errno(errno, target);
  *made = true;
  Status bytes = copy_bytes(in.fd, out.fd, source);
  if (!bytes.ok()) {
    IoError error = bytes.error();
    if (error.path.empty()) error.path = target;
    return error;
  }
  // Set after the bytes, as writing would change the modification time again. fchmod is not
  // subject to the umask, so the mode arrives complete.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::fchmod(out.fd, st.st_mode & 07777) != 0 || ::futimens(out.fd, times) != 0) {
    return IoError::from_errno(errno, target);
  }
  return ok_status();
}

Status copy_link(const std::string& source, const struct stat& st, const std::string& target, bool* made) {
  // readlink cuts a long target short without an error, so the buffer has one byte to spare: a
  // 5-byte link gets 6 bytes, and only a result below 6 is known to be whole. A reported size of 0
  // starts with 256 bytes.
  std::string points_to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlink(source.c_str(), points_to.data(), points_to.size());
    if (n < 0) return IoError::from_errno(errno, source);
    if (static_cast<size_t>(n) < points_to.size()) {
      points_to.resize(static_cast<size_t>(n));
      break;
    }
    points_to.resize(points_to.size() * 2);  // the link changed since it was looked at
  }
  if (::symlink(points_to.c_str(), target.c_str()) != 0) return IoError::from_errno(errno, target);
  *made = true;
  return ok_status();
}

Status copy_item(const std::string& source, const std::string& target, bool* made);

Status copy_folder(const std::string& source, const struct stat& st, const std::string& target, bool* made) {
  // Private while it fills; the source's mode and times once its content is in.
  if (::mkdir(target.c_str(), 0700) != 0) return IoError::from_errno(errno, target);
  *made = true;
  const int fd = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, source);
  Result<std::vector<FolderEntry>> listed = read_folder_fd(fd, source);
  if (!listed) return listed.error();
  for (const FolderEntry& entry : listed.value()) {
    // The child's flag is dropped: the caller is told only about the top target, which already
    // exists by now.
    bool child_made = false;
    Status child = copy_item(join(source, entry.name.c_str()), join(target, entry.name.c_str()), &child_made);
    if (!child.ok()) return child;
  }
  // Creating entries changes a folder's modification time, so this has to follow the loop. The
  // mode waits as well, because a source folder without write permission would otherwise block its
  // own filling.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::chmod(target.c_str(), st.st_mode & 07777) != 0 ||
      ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    return IoError::from_errno(errno, target);
  }
  return ok_status();
}

// *made is set once `target` has been created by this call.
Status copy_item(const std::string& source, const std::string& target, bool* made) {
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) return IoError::from_errno(errno, source);
  if (S_ISDIR(st.st_mode)) return copy_folder(source, st, target, made);
  if (S_ISREG(st.st_mode)) return copy_file(source, st, target, made);
  if (S_ISLNK(st.st_mode)) return copy_link(source, st, target, made);
  return IoError::from_errno(ENOTSUP, source);
}

// Whether `target` would lie inside the folder `source` (both resolved), where copying it would
// never end.
bool lands_inside(const std::string& source, const std::string& target) {
  // The target does not exist yet and cannot be resolved, so its parent is resolved instead.
  const std::size_t slash = target.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  std::unique_ptr<char, decltype(&::free)> from(::realpath(source.c_str(), nullptr), ::free);
  std::unique_ptr<char, decltype(&::free)> into(::realpath(parent.c_str(), nullptr), ::free);
  // A path that cannot be resolved does not count as inside; the copy itself then meets the
  // problem and reports it.
  if (!from || !into) return false;
  const std::string folder = from.get(), place = into.get();
  // The character after the prefix must be a slash: for the folder /a, the place /a/b lies inside
  // but /ab does not. The root needs its own case because its name already ends in one.
  return place == folder || (place.size() > folder.size() && place.compare(0, folder.size(), folder) == 0 &&
                             (folder == "/" || place[folder.size()] == '/'));
}

}  // namespace

Status copy_tree_exclusive(const std::string& source, const std::string& target, bool* made_target) {
  bool made = false;
  struct stat st {};
  // lstat keeps a link to a folder out of this check, since only the link would be copied and that
  // cannot recurse.
  if (!source.empty() && ::lstat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && lands_inside(source, target)) {
    if (made_target) *made_target = false;
    return IoError::own(IoErrorKind::InvalidInput, "Ein Ordner kann nicht in sich selbst kopiert werden", target);
  }
  Status copied = source.empty() || target.empty() ? Status(IoError::from_errno(ENOENT, source.empty() ? source : target))
                                                   : copy_item(source, target, &made);
  if (made_target) *made_target = made;
  return copied;
}

}  // namespace tandemix
