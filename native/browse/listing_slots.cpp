/*
 * Counts the held slots under one mutex and lets acquire() wait while all are taken. Each Slot
 * gives its place back in its destructor through release(), which wakes one waiter and may call
 * the memory callback. held_ can exceed slots_, because a waiter goes ahead after a stall. A Slot
 * refers to its owner, which must therefore outlive it.
 */
#include "browse/listing_slots.h"

#include <utility>

#include "platform/blocking_pool.h"
#include "platform/memory_return.h"

namespace tandemix {

ListingSlots::ListingSlots(std::size_t slots, std::chrono::milliseconds stall, MemoryReturn memory_return)
    : slots_(slots), stall_(stall), memory_return_(std::move(memory_return)) {}

ListingSlots::Slot::~Slot() { owner_.release(answer_bytes_); }

std::shared_ptr<ListingSlots::Slot> ListingSlots::acquire() {
  std::unique_lock<std::mutex> lock(mu_);
  while (held_ >= slots_) {
    // A timeout alone is not enough, since another slot may have been released meanwhile. With a
    // stall of 2 s and a release 1.5 s into the wait, only 0.5 s have passed at the timeout, so
    // the loop waits again.
    if (freed_.wait_for(lock, stall_) == std::cv_status::timeout && held_ >= slots_ &&
        Clock::now() - last_release_ >= stall_) {
      // One at a time: the next waiter goes ahead only after another stall.
      last_release_ = Clock::now();
      break;
    }
  }
  ++held_;
  lock.unlock();
  return std::make_shared<Slot>(*this);
}

void ListingSlots::release(std::size_t answer_bytes) {
  bool give_back = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    --held_;
    last_release_ = Clock::now();
    if (answer_bytes >= kLargeAnswerBytes) large_since_return_ = true;
    if (held_ == 0 && large_since_return_) {
      large_since_return_ = false;
      give_back = true;
    }
  }
  freed_.notify_one();
  // Called after the lock is gone, so the callback may use this object without a deadlock.
  if (give_back && memory_return_) memory_return_();
}

std::size_t ListingSlots::held() const {
  std::lock_guard<std::mutex> lock(mu_);
  return held_;
}

ListingSlots& listing_slots() {
  // Never deleted, so slots released while the process exits still find their owner.
  static ListingSlots* slots = new ListingSlots(4, std::chrono::seconds(2), [] {
    blocking_pool().submit([] { return_freed_memory(); });
  });
  return *slots;
}

}  // namespace tandemix
