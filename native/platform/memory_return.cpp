#include "platform/memory_return.h"

#include <malloc.h>

namespace tandemix {

namespace {
// Above the copy engine's 1 MiB buffers, which keep coming from the arenas without a trim each.
constexpr int kLargeBlockBytes = 4 << 20;
// Each arena keeps free pages between its live small blocks; one arena per pool thread would
// leave that much behind in every thread a burst of listings started.
constexpr int kArenas = 8;
}  // namespace

void limit_heap_retention() {
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
  mallopt(M_ARENA_MAX, kArenas);
}

void return_freed_memory() { malloc_trim(0); }

}  // namespace tandemix
