/*
 * Reads an item's status without following links and builds its listing record. The folder's
 * d_type goes through dirent_type_bits, entry_status fetches the metadata, and build_dir_entry
 * joins the two, still giving a record when either is missing.
 */
#include "browse/entry_builder.h"

#include <dirent.h>
#include <fcntl.h>

#include "browse/owner_names.h"
#include "core/entry_kinds.h"

namespace tandemix {
namespace {

// Whole seconds since 1970; anything earlier becomes 0.
int64_t unix_secs(const struct statx_timestamp& t) { return t.tv_sec < 0 ? 0 : t.tv_sec; }

// This is a request, not a promise: a file system may have no birth time, so stx_mask is checked
// before either time is used.
constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE |
                             STATX_MTIME | STATX_BTIME;

std::optional<struct statx> stat_no_follow(int dir_fd, const char* name) {
  struct statx sx {};
  if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &sx) != 0) {
    return std::nullopt;
  }
  return sx;
}

}  // namespace

unsigned dirent_type_bits(unsigned char d_type) {
  switch (d_type) {
    case DT_DIR: return S_IFDIR;
    case DT_LNK: return S_IFLNK;
    case DT_REG: return S_IFREG;
    case DT_FIFO: return S_IFIFO;
    case DT_SOCK: return S_IFSOCK;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    // DT_UNKNOWN, which some file systems report, lands here too; build_dir_entry then takes the
    // type from the status.
    default: return 0;
  }
}

std::optional<struct statx> entry_status(int folder_fd, const char* name, const std::string& path) {
  std::optional<struct statx> meta;
  if (folder_fd >= 0) meta = stat_no_follow(folder_fd, name);
  if (!meta && !path.empty()) meta = stat_no_follow(AT_FDCWD, path.c_str());
  return meta;
}

DirEntry build_dir_entry(std::string_view name, std::string path, unsigned type,
                         const std::optional<struct statx>& meta) {
  DirEntry e;
  e.name = name;  // the bytes as they are: the JSON writer escapes what is not UTF-8
  e.path = std::move(path);
  e.hidden = !e.name.empty() && e.name[0] == '.';

  // The file type: from the folder itself, else from the entry's own status.
  if (type == 0 && meta && (meta->stx_mask & STATX_TYPE)) type = meta->stx_mode & S_IFMT;
  e.is_symlink = type == S_IFLNK;

  if (meta) {
    // The status is the link's own, so a link to a folder shows S_IFLNK here and is_dir stays
    // false.
    e.is_dir = (meta->stx_mode & S_IFMT) == S_IFDIR;
    e.size = e.is_dir ? 0 : meta->stx_size;
    e.mtime = (meta->stx_mask & STATX_MTIME) ? unix_secs(meta->stx_mtime) : 0;
    e.birth_time = (meta->stx_mask & STATX_BTIME) ? unix_secs(meta->stx_btime) : 0;
    e.mode_str = format_mode_string(meta->stx_mode);
    e.owner = user_name_for_uid(meta->stx_uid);
    e.group = group_name_for_gid(meta->stx_gid);
  } else {
    // Without a status the folder's report still tells folders apart; with type 0 the item counts
    // as no folder.
    e.is_dir = type == S_IFDIR;
  }
  e.ext = ext(e.name);
  // The kind depends on the extension and both type flags, so it is worked out after them.
  e.kind = kind_text(e.ext, e.is_dir, e.is_symlink);
  return e;
}

}  // namespace tandemix
