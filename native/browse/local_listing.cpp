#include "browse/local_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "browse/entry_kinds.h"
#include "browse/owner_names.h"
#include "core/path_text.h"

namespace tandemix {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Whole seconds since 1970; anything earlier becomes 0.
int64_t unix_secs(const struct statx_timestamp& t) { return t.tv_sec < 0 ? 0 : t.tv_sec; }

constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE |
                             STATX_MTIME | STATX_BTIME;

std::optional<struct statx> stat_no_follow(int dir_fd, const char* name) {
  struct statx sx {};
  if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &sx) != 0) {
    return std::nullopt;
  }
  return sx;
}

// The type the folder reports for the entry, as S_IF* bits; 0 when it reports none.
unsigned type_of_dirent(unsigned char d_type) {
  switch (d_type) {
    case DT_DIR: return S_IFDIR;
    case DT_LNK: return S_IFLNK;
    case DT_REG: return S_IFREG;
    case DT_FIFO: return S_IFIFO;
    case DT_SOCK: return S_IFSOCK;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    default: return 0;
  }
}

DirEntry build_entry(int dir_fd, const std::string& dir, const dirent* d) {
  DirEntry e;
  e.name = d->d_name;  // the bytes as they are: the JSON writer escapes what is not UTF-8
  e.path = join_path(dir, e.name);
  e.hidden = e.name[0] == '.';

  std::optional<struct statx> meta = stat_no_follow(dir_fd, d->d_name);
  if (!meta) meta = stat_no_follow(AT_FDCWD, e.path.c_str());

  // The file type: from the folder itself, else from the entry's own status.
  unsigned type = type_of_dirent(d->d_type);
  if (type == 0 && meta && (meta->stx_mask & STATX_TYPE)) type = meta->stx_mode & S_IFMT;
  e.is_symlink = type == S_IFLNK;

  if (meta) {
    e.is_dir = (meta->stx_mode & S_IFMT) == S_IFDIR;
    e.size = e.is_dir ? 0 : meta->stx_size;
    e.mtime = (meta->stx_mask & STATX_MTIME) ? unix_secs(meta->stx_mtime) : 0;
    e.birth_time = (meta->stx_mask & STATX_BTIME) ? unix_secs(meta->stx_btime) : 0;
    e.mode_str = format_mode_string(meta->stx_mode);
    e.owner = user_name_for_uid(meta->stx_uid);
    e.group = group_name_for_gid(meta->stx_gid);
  } else {
    e.is_dir = type == S_IFDIR;
  }
  e.ext = ext(e.name);
  e.kind = kind_text(e.ext, e.is_dir, e.is_symlink);
  return e;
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
