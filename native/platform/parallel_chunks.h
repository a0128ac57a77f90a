#pragma once
// Splitting a long run of independent steps over a few threads, for work that waits on the
// kernel (one status call per item) rather than on the processor.

#include <cstddef>
#include <functional>

namespace tandemix {

// Calls `work(begin, end)` on consecutive ranges covering [0, count), on up to `max_threads`
// threads (the caller's among them) and returns when all are done. Runs `work(0, count)` on the
// caller's thread alone when `count` is below `min_per_thread` twice, or when a thread cannot start.
void for_each_chunk(std::size_t count, std::size_t max_threads, std::size_t min_per_thread,
                    const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace tandemix
