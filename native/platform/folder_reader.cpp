/*
 * Lists a folder through a readdir loop over a descriptor. read_folder opens the path and passes
 * the result straight on, even when it is -1, so that read_folder_fd reports the open error from
 * errno. A unique_ptr closes the stream, and the descriptor with it, on each return after
 * fdopendir succeeds.
 */
#include "platform/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace tandemix {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using Folder = std::unique_ptr<DIR, DirCloser>;

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

Result<std::vector<FolderEntry>> read_folder_fd(int fd, const std::string& path) {
  if (fd < 0) return IoError::from_errno(errno, path);
  Folder folder(fdopendir(fd));
  if (!folder) {
    // A failed fdopendir leaves the descriptor with us, and close may overwrite errno, so the
    // error is saved first.
    const int err = errno;
    close(fd);
    return IoError::from_errno(err, path);
  }
  rewinddir(folder.get());  // from the start: a duplicated descriptor shares its position
  std::vector<FolderEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* d = readdir(folder.get());
    if (d == nullptr) {
      if (errno != 0) return IoError::from_errno(errno, path);
      return entries;
    }
    if (!is_dot_or_dot_dot(d->d_name)) entries.push_back(FolderEntry{d->d_name, d->d_type});
  }
}

Result<std::vector<FolderEntry>> read_folder(const std::string& path) {
  // c_str() would end at the NUL and open a different, shorter path.
  if (path.find('\0') != std::string::npos) return IoError::from_errno(EINVAL, path);
  return read_folder_fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), path);
}

bool folder_is_empty(const std::string& path) {
  Folder folder(opendir(path.c_str()));
  if (!folder) return false;
  while (const dirent* d = readdir(folder.get())) {
    if (!is_dot_or_dot_dot(d->d_name)) return false;
  }
  return true;
}

}  // namespace tandemix
