#pragma once
// Handing freed heap memory back to the system. Left to itself, the allocator raises its
// thresholds after the first large block is freed and then keeps what large answers (a listing
// of 100,000 entries is tens of megabytes) freed in each thread's arena for good.

namespace tandemix {

// Fixes the allocator's thresholds for the life of the process: blocks of 4 MiB and more are
// mapped on their own and unmapped when freed, an arena hands back a free top above 4 MiB, and
// the threads share at most eight arenas.
// Call once at start, before other threads exist.
void limit_heap_retention();

// Returns the free pages of every allocator arena to the system. Takes a few milliseconds on a
// large heap: call it off the main thread.
void return_freed_memory();

}  // namespace tandemix
