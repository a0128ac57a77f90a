#pragma once
// Waiting for a call that the run cannot interrupt (a stat on a mount whose server never answers)
// while its cancel flag still counts.

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "core/cancel_flag.h"

namespace tandemix {

inline constexpr std::chrono::milliseconds kCancelPoll{50};

// Runs `work` on a thread of its own and answers its result, or none as soon as `cancel` is set
// first (checked every 50 ms). A cancelled call is left to finish on its thread and its result is
// dropped, so `work` must own everything it uses. An exception of `work` reaches the caller.
template <class Work>
auto call_unless_cancelled(const CancelFlag& cancel, Work work) -> std::optional<decltype(work())> {
  using Value = decltype(work());
  std::packaged_task<Value()> task(std::move(work));
  std::future<Value> result = task.get_future();
  std::thread(std::move(task)).detach();
  while (result.wait_for(kCancelPoll) != std::future_status::ready) {
    if (cancel.is_cancelled()) return std::nullopt;
  }
  return result.get();
}

}  // namespace tandemix
