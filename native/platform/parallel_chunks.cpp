/*
 * Cuts [0, count) into consecutive ranges, starts a thread for each but the first, works that one
 * on the calling thread and joins the rest before returning, so what `work` refers to need only
 * outlive the call.
 */
#include "platform/parallel_chunks.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tandemix {

void for_each_chunk(std::size_t count, std::size_t max_threads, std::size_t min_per_thread,
                    const std::function<void(std::size_t, std::size_t)>& work) {
  const std::size_t per = std::max<std::size_t>(min_per_thread, 1);
  // With 10 per thread, 19 items give 1 thread and 20 give 2.
  const std::size_t threads = std::clamp<std::size_t>(count / per, 1, std::max<std::size_t>(max_threads, 1));
  if (threads == 1) {
    if (count > 0) work(0, count);
    return;
  }
  // Rounded up so no remainder is left: 1001 over 3 gives 334, 334, 333.
  const std::size_t chunk = (count + threads - 1) / threads;
  std::vector<std::thread> started;
  std::size_t begin = chunk;  // the caller's thread takes the first range
  for (; begin < count; begin += chunk) {
    const std::size_t end = std::min(count, begin + chunk);
    try {
      started.emplace_back(work, begin, end);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the caller does the rest itself
    }
  }
  work(0, std::min(count, chunk));
  if (begin < count) work(begin, count);
  for (std::thread& t : started) t.join();
}

}  // namespace tandemix
