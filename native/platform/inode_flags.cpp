#include "platform/inode_flags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <string>

namespace tandemix {

bool ItemStatus::is_dir() const { return S_ISDIR(mode); }
bool ItemStatus::is_symlink() const { return S_ISLNK(mode); }

Result<ItemStatus> item_status_no_follow(std::string_view path) {
  // The system would cut the path at a NUL; callers refuse such paths before they get here.
  if (path.find('\0') != std::string_view::npos) return IoError::from_errno(EINVAL);
  struct statx st {};
  const std::string p(path);
  if (statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE, &st) != 0) {
    return IoError::from_errno(errno, p);
  }
  ItemStatus status;
  status.mode = st.stx_mode;
  status.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  // Linux's immutable and append-only flags can only be set with CAP_LINUX_IMMUTABLE, as the
  // system flags can only be set by the super-user.
  const auto known = st.stx_attributes_mask & st.stx_attributes;
  if (known & STATX_ATTR_IMMUTABLE) status.bsd_flags |= 0x20000;
  if (known & STATX_ATTR_APPEND) status.bsd_flags |= 0x40000;
  if (known & STATX_ATTR_NODUMP) status.bsd_flags |= 0x1;
  return status;
}

}  // namespace tandemix
