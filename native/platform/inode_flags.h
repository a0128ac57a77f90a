#pragma once
// An item's own metadata with its file flags in the form the original platform gives them (BSD
// flags), read from the inode flags that this system has: immutable and append-only.

#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// User and system immutable, user and system append-only, restricted and system no-unlink: an
// item carrying any of these must not be moved or deleted without administrator rights.
inline constexpr std::uint32_t kProtectingFlags = 0x1E0006;

struct ItemStatus {
  mode_t mode = 0;
  dev_t device = 0;
  std::uint32_t bsd_flags = 0;  // immutable -> 0x20000, append-only -> 0x40000, no-dump -> 0x1
  bool is_dir() const;
  bool is_symlink() const;
  bool is_protected() const { return (bsd_flags & kProtectingFlags) != 0; }
};

// The metadata of the item itself (a final symbolic link is not followed); the error carries the
// path. A path holding a NUL byte fails with EINVAL.
Result<ItemStatus> item_status_no_follow(std::string_view path);

}  // namespace tandemix
