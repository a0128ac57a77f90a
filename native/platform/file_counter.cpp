#include "platform/file_counter.h"

#include <atomic>

namespace tandemix {

// The atomic fetch_add returns the old value, hence the added 1.
std::uint64_t next_file_counter() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1) + 1;
}

}  // namespace tandemix
