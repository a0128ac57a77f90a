#include "browse/local_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "browse/entry_builder.h"
#include "core/path_text.h"

namespace tandemix {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

DirEntry build_entry(int dir_fd, const std::string& dir, const dirent* d) {
  std::string path = join_path(dir, d->d_name);
  const auto meta = entry_status(dir_fd, d->d_name, path);
  return build_dir_entry(d->d_name, std::move(path), dirent_type_bits(d->d_type), meta);
}

}  // namespace

Result<DirListing> list_local_dir(const std::string& dir, bool show_hidden) {
  if (has_nul_byte(dir)) return nul_byte_error();
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, dir);
  std::unique_ptr<DIR, DirCloser> stream(fdopendir(fd));
  if (!stream) {
    const int err = errno;
    close(fd);
    return IoError::from_errno(err, dir);
  }
  DirListing listing;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(stream.get());
    if (d == nullptr) {
      // A read error ends the enumeration; the entry it stood for is counted as unreadable.
      if (errno != 0) ++listing.skipped;
      break;
    }
    if (d->d_name[0] == '.' &&
        (d->d_name[1] == '\0' || (d->d_name[1] == '.' && d->d_name[2] == '\0'))) {
      continue;
    }
    if (d->d_name[0] == '.' && !show_hidden) continue;
    listing.entries.push_back(build_entry(fd, dir, d));
  }
  return listing;
}

}  // namespace tandemix
