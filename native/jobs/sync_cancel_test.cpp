/*
 * Checks that a set flag cancels only on the thread whose slot holds it and only while that slot
 * lives, and that nested slots restore each other.
 */
#include "jobs/sync_cancel.h"

#include <thread>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(SyncCancelSlot, OnlyASetFlagInThisThreadsSlotCancels) {
  EXPECT_TRUE(check_sync_cancel().ok()) << "an empty slot never cancels";
  CancelFlag flag;
  {
    SyncCancelSlot slot(flag);
    EXPECT_TRUE(check_sync_cancel().ok());
    // The slot took its flag by value before this call, so the test also relies on copies of a
    // CancelFlag sharing one state.
    flag.cancel();
    const Status status = check_sync_cancel();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, IoErrorKind::Interrupted);
    EXPECT_EQ(status.error().text(), "Synchronisationsvorschau abgebrochen");
    bool other_thread_ok = false;
    std::thread([&] { other_thread_ok = check_sync_cancel().ok(); }).join();
    EXPECT_TRUE(other_thread_ok) << "another worker's slot is its own";
  }
  EXPECT_TRUE(check_sync_cancel().ok()) << "a later task on this thread must not see the flag";
}

TEST(SyncCancelSlot, AnInnerSlotGivesBackTheOuterOne) {
  CancelFlag outer;
  outer.cancel();
  SyncCancelSlot outer_slot(outer);
  {
    // The fresh, unset flag hides the cancelled outer one until this block ends.
    SyncCancelSlot inner_slot{CancelFlag()};
    EXPECT_TRUE(check_sync_cancel().ok());
  }
  EXPECT_FALSE(check_sync_cancel().ok());
}

}  // namespace
}  // namespace tandemix
