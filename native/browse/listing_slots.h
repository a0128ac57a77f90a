#pragma once
// A bound on the folder listings in flight. A listing of a large folder holds its entries and
// its answer text (hundreds of bytes per entry) until the page has received it; without a bound,
// many listings asked for at once would each hold theirs at the same time. A slot is held from
// the start of the listing until its answer has been delivered; when the last slot of a burst
// that produced large answers is released, the freed memory goes back to the system.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace tandemix {

class ListingSlots {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs after the last slot of a burst with a large answer is released (off the releasing
  // thread, which may be the main thread).
  using MemoryReturn = std::function<void()>;

  // `slots` listings run at once. While no slot has been released for `stall`, one waiting
  // listing goes ahead anyway, and one more after each further `stall`: holders that make no
  // progress (a folder on a mount that never answers) must not stop every other listing.
  ListingSlots(std::size_t slots, std::chrono::milliseconds stall, MemoryReturn memory_return);

  // One held slot; releasing it (dropping the last reference) frees the slot.
  class Slot {
   public:
    explicit Slot(ListingSlots& owner) : owner_(owner) {}
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    // The size of the answer written under this slot.
    void set_answer_bytes(std::size_t bytes) { answer_bytes_ = bytes; }

   private:
    ListingSlots& owner_;
    std::size_t answer_bytes_ = 0;
  };

  // Waits for a free slot (see `stall`) and takes it.
  std::shared_ptr<Slot> acquire();

  std::size_t held() const;

  // Answers at least this large make the memory go back once their burst ends.
  static constexpr std::size_t kLargeAnswerBytes = 4u << 20;

 private:
  void release(std::size_t answer_bytes);

  const std::size_t slots_;
  const std::chrono::milliseconds stall_;
  const MemoryReturn memory_return_;
  mutable std::mutex mu_;
  std::condition_variable freed_;
  std::size_t held_ = 0;
  Clock::time_point last_release_ = Clock::now();
  bool large_since_return_ = false;
};

// The process-wide bound of `list_dir`: four listings at once (both panes of two windows), the
// memory given back on the blocking pool.
ListingSlots& listing_slots();

}  // namespace tandemix
