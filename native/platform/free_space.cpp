/*
 * Multiplies the blocks open to unprivileged users by their size, as statvfs reports them, and
 * caps the product at the largest 64-bit value.
 */
#include "platform/free_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace tandemix {

Result<std::uint64_t> free_bytes_for_user(const std::string& path) {
  struct statvfs st {};
  if (statvfs(path.c_str(), &st) != 0) return IoError::from_errno(errno, path);
  // f_bavail is counted in units of f_frsize; f_bsize steps in only when that is zero.
  const std::uint64_t block = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  const std::uint64_t blocks = st.f_bavail;
  // Dividing first avoids the overflow itself: with 4096-byte blocks, 2^52 blocks or more give the
  // maximum.
  if (block != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return blocks * block;
}

}  // namespace tandemix
