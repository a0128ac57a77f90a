#pragma once
// Writing a whole buffer to a descriptor, across short writes and interruptions.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tandemix {

// True when every byte was written; false with errno set otherwise.
inline bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tandemix
