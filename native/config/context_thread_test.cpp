/*
 * Checks the building thread from inside and outside: its name and stack size, both error texts,
 * the slot's reference count and the exit status at start-up. Builders passed in place of the
 * default one do the work: one records the thread's properties before building normally, the other
 * throws. The recorded values sit in globals, which the test reads only after the join.
 */
#include "config/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>
#include <new>

namespace tandemix::config {
namespace {

// Records what the building thread looked like from inside.
std::size_t g_seen_stack = 0;
// Globals, because ContextBuilder is a plain function pointer and cannot carry captured state.
std::string g_seen_name;

AppContext observing_builder(AssetSet assets) {
  pthread_attr_t attr;
  void* addr = nullptr;
  // Asks for the attributes of the running thread, so the test sees the stack really in use and
  // not just the size requested.
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstack(&attr, &addr, &g_seen_stack);
  pthread_attr_destroy(&attr);
  // Linux thread names hold 15 characters plus the terminating null.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  g_seen_name = name;
  return build_app_context(std::move(assets));
}

AppContext failing_builder(AssetSet) { throw std::bad_alloc(); }

TEST(ContextThreadTest, BuildsOnANamedThreadWithAnEightMebibyteStack) {
  auto ctx = try_generate_app_context(AssetSet{}, kContextStackBytes, observing_builder);
  ASSERT_TRUE(ctx.ok()) << ctx.error().text();
  EXPECT_EQ(ctx.value().identity.product_name, "Tandemix");
  // At least, not exactly: the system may round a stack up.
  EXPECT_GE(g_seen_stack, 8u * 1024 * 1024);
  EXPECT_EQ(g_seen_name, kContextThreadName);
}

TEST(ContextThreadTest, ReportsAThreadThatCannotStart) {
  // Half the range of size_t is more than any address space can supply, so the thread cannot start
  // and no builder runs.
  auto ctx = try_generate_app_context(AssetSet{}, std::numeric_limits<std::size_t>::max() / 2);
  ASSERT_FALSE(ctx.ok());
  EXPECT_EQ(ctx.error().text(), "unable to create thread with 8MiB stack");
}

TEST(ContextThreadTest, ReportsABuildThatEndsWithoutAContext) {
  auto ctx = try_generate_app_context(AssetSet{}, kContextStackBytes, failing_builder);
  ASSERT_FALSE(ctx.ok());
  EXPECT_EQ(ctx.error().text(), "the generated context failed during creation");
}

TEST(ContextThreadTest, StoresIntoTheSlotAndReleasesItsReference) {
  auto slot = std::make_shared<ContextSlot>();
  slot->context = build_app_context(AssetSet{});
  slot->context->identity.product_name = "stale";
  run_context_thread(ContextClosure{AssetSet{}, slot});
  // The closure held a second reference while the build ran; a count of 1 shows it was dropped on
  // return.
  EXPECT_EQ(slot.use_count(), 1);
  ASSERT_TRUE(slot->context);
  EXPECT_EQ(slot->context->identity.product_name, "Tandemix");  // replaced, not kept
}

TEST(ContextThreadTest, AnUnrunClosureReleasesTheSlotWhenDropped) {
  auto slot = std::make_shared<ContextSlot>();
  { ContextClosure closure{AssetSet{}, slot}; }
  EXPECT_EQ(slot.use_count(), 1);
}

TEST(ContextThreadDeathTest, StartUpStopsWithStatus101AndTheFailureText) {
  // The exit happens in a child process, and the text is matched against that child's standard
  // error.
  EXPECT_EXIT(generate_app_context(AssetSet{}, kContextStackBytes, failing_builder),
              ::testing::ExitedWithCode(101), "the generated context failed during creation");
  EXPECT_EXIT(generate_app_context(AssetSet{}, std::numeric_limits<std::size_t>::max() / 2),
              ::testing::ExitedWithCode(101), "unable to create thread with 8MiB stack");
  EXPECT_EQ(generate_app_context(AssetSet{}).identity.identifier, "com.tovik.tandemix");
}

}  // namespace
}  // namespace tandemix::config
