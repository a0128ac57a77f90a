/*
 * Tests the slot count, the stall rule and the memory callback with real threads and short real
 * waits. Callers that are expected to wait run through std::async, and their futures show whether
 * acquire() has returned. held() then shows how many slots are taken, including those let through
 * beyond the bound.
 */
#include "browse/listing_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace tandemix {
namespace {

using namespace std::chrono_literals;

// Looks at the future without taking its value, so a slot that has been acquired stays held inside
// it until get().
bool finishes_within(std::future<std::shared_ptr<ListingSlots::Slot>>& f, std::chrono::milliseconds ms) {
  return f.wait_for(ms) == std::future_status::ready;
}

TEST(ListingSlots, AListingBeyondTheBoundWaitsForAReleasedSlot) {
  // The stall of 10 s is far longer than the 200 ms wait below, so a release and not the stall
  // must let the third caller in. The empty callback is allowed: release() tests it before
  // calling.
  ListingSlots slots(2, 10s, {});
  auto first = slots.acquire();
  auto second = slots.acquire();
  auto third = std::async(std::launch::async, [&] { return slots.acquire(); });
  EXPECT_FALSE(finishes_within(third, 200ms));
  EXPECT_EQ(slots.held(), 2u);
  first.reset();
  ASSERT_TRUE(finishes_within(third, 5s));
  // Still two: the third caller took the place that the first one gave up.
  EXPECT_EQ(slots.held(), 2u);
  third.get().reset();
  second.reset();
  EXPECT_EQ(slots.held(), 0u);
}

TEST(ListingSlots, HoldersThatMakeNoProgressLetTheWaitingListingsGoOneStallAtATime) {
  ListingSlots slots(1, 500ms, {});
  auto stuck = slots.acquire();
  const auto start = ListingSlots::Clock::now();
  auto next = std::async(std::launch::async, [&] { return slots.acquire(); });
  auto after = std::async(std::launch::async, [&] { return slots.acquire(); });
  // Whichever of the two goes first: waiting on one of them alone could last until the second stall.
  bool one_went = false;
  // At most 500 rounds of about 10 ms, so roughly 5 s. The second future is only polled, which
  // keeps a round short.
  for (int i = 0; i < 500 && !one_went; ++i) one_went = finishes_within(next, 10ms) || finishes_within(after, 0ms);
  ASSERT_TRUE(one_went);
  EXPECT_GE(ListingSlots::Clock::now() - start, 500ms);
  // The stuck holder and one waiter, one more than the bound of 1.
  EXPECT_EQ(slots.held(), 2u);  // not both at once
  ASSERT_TRUE(finishes_within(next, 5s) && finishes_within(after, 5s));
  // The first waiter to go restarts the stall clock, so the second needs another 500 ms: 2 x 500 =
  // 1000.
  EXPECT_GE(ListingSlots::Clock::now() - start, 1000ms);
  EXPECT_EQ(slots.held(), 3u);
}

TEST(ListingSlots, MemoryGoesBackWhenTheLastSlotOfABurstWithALargeAnswerIsReleased) {
  struct Case {
    const char* what;
    std::size_t first_bytes, second_bytes;
    int returns_after_first, returns_after_both;
  };
  // The second case has exactly the limit, 4 << 20 = 4194304 bytes, which already counts as large.
  // Cases two and three differ in when the large answer is released; the memory goes back at the
  // end of the burst in both.
  const Case cases[] = {
      {"small answers only", 1000, 2000, 0, 0},
      {"a large answer, released first", ListingSlots::kLargeAnswerBytes, 10, 0, 1},
      {"a large answer, released last", 10, 64u << 20, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> returns{0};
    // This callback runs inside release() on the same thread, so the count is up to date as soon
    // as reset() returns.
    ListingSlots slots(4, 10s, [&] { ++returns; });
    auto first = slots.acquire();
    auto second = slots.acquire();
    first->set_answer_bytes(c.first_bytes);
    second->set_answer_bytes(c.second_bytes);
    first.reset();
    EXPECT_EQ(returns.load(), c.returns_after_first);
    second.reset();
    EXPECT_EQ(returns.load(), c.returns_after_both);
    // A later burst of small answers does not return memory again.
    slots.acquire().reset();
    EXPECT_EQ(returns.load(), c.returns_after_both);
  }
}

}  // namespace
}  // namespace tandemix
