#include "bridge/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_call.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {
namespace {

using std::chrono::milliseconds;

// Runs `worker` on a thread of its own while this (the main) thread runs the GLib main loop,
// which ends when the worker is done.
void with_main_loop(const std::function<void()>& worker) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread thread([&] {
    worker();
    g_idle_add([](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
  });
  g_main_loop_run(loop);
  thread.join();
  g_main_loop_unref(loop);
}

// Runs the main loop for a moment, so that queued work gets done.
void spin(milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(milliseconds(5));
  }
}

TEST(MainThreadHandover, AWorkersCallRunsOnTheMainThreadAndAMainThreadCallInline) {
  ASSERT_TRUE(on_main_thread());
  std::vector<bool> ran_on_main;
  bool worker_thread_is_main = true;
  with_main_loop([&] {
    worker_thread_is_main = on_main_thread();
    run_on_main_and_wait([&] { ran_on_main.push_back(on_main_thread()); });
    // Done before the call returned.
    ran_on_main.push_back(ran_on_main.size() == 1);
  });
  EXPECT_FALSE(worker_thread_is_main);
  EXPECT_EQ(ran_on_main, (std::vector<bool>{true, true}));

  // No loop runs now: on the main thread the work must run inside the call, or it never would.
  bool inline_ran = false;
  run_on_main_and_wait([&] { inline_ran = true; });
  EXPECT_TRUE(inline_ran);
}

TEST(MainThreadHandover, PostedWorkKeepsCallOrderAcrossThreads) {
  std::vector<int> order;
  std::atomic<bool> posted{false};
  with_main_loop([&] {
    for (int i = 0; i < 50; ++i) post_to_main([&order, i] { order.push_back(i); });
    posted = true;
    // A waiting call queues behind the posted ones.
    run_on_main_and_wait([&] { order.push_back(50); });
  });
  // A main-thread call runs what is still queued first.
  std::thread([&] { post_to_main([&] { order.push_back(51); }); }).join();
  post_to_main([&] { order.push_back(52); });
  ASSERT_EQ(order.size(), 53u);
  for (int i = 0; i < 53; ++i) EXPECT_EQ(order[i], i);
}

// A call whose answer comes from a toolkit callback later, here 300 ms after the work started.
struct SlowCall : PendingCall {
  std::string result;
};

std::function<void()> answer_later(const std::shared_ptr<SlowCall>& call, std::atomic<bool>& finished) {
  return [call, &finished] {
    std::thread([call, &finished] {
      std::this_thread::sleep_for(milliseconds(300));
      call->result = "late";
      call->outcome.fail(TX_FAILED, "refused late");
      call->done.signal();
      finished = true;
    }).detach();
  };
}

TEST(MainThreadHandover, ABoundedWaitPastItsLimitGivesMinusFourAndTheLateAnswerIsHarmless) {
  auto call = std::make_shared<SlowCall>();
  std::atomic<bool> finished{false};
  std::int32_t status = 0;
  char* err = nullptr;
  with_main_loop([&] {
    status = await_on_main(call, answer_later(call, finished), milliseconds(30), TX_EXCEPTION,
                           "Zeitüberschreitung beim Öffnen", &err);
  });
  EXPECT_EQ(status, TX_TIMED_OUT);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "Zeitüberschreitung beim Öffnen");
  std::free(err);
  while (!finished) spin(milliseconds(20));
  EXPECT_EQ(call->result, "late");  // written into cells that still exist

  // Answered within the limit, the work's own outcome counts.
  auto in_time = std::make_shared<SlowCall>();
  finished = false;
  err = nullptr;
  with_main_loop([&] {
    status = await_on_main(in_time, answer_later(in_time, finished), milliseconds(20000), TX_EXCEPTION, "late", &err);
  });
  EXPECT_EQ(status, TX_FAILED);
  EXPECT_STREQ(err, "refused late");
  std::free(err);
  while (!finished) spin(milliseconds(20));  // the answering thread still uses `finished`
}

TEST(MainThreadHandover, AnExceptionInAwaitedWorkAnswersAtOnceEvenWithoutALimit) {
  auto call = std::make_shared<PendingCall>();
  std::int32_t status = 0;
  char* err = nullptr;
  with_main_loop([&] {
    status = await_on_main(call, [] { throw std::runtime_error("toolkit refused"); }, std::nullopt, TX_EXCEPTION,
                           "late", &err);
  });
  EXPECT_EQ(status, TX_EXCEPTION);
  EXPECT_STREQ(err, "toolkit refused");
  std::free(err);
}

TEST(MainThreadHandover, OnTheMainThreadAwaitedWorkOnlyStarts) {
  auto call = std::make_shared<SlowCall>();
  std::atomic<bool> finished{false};
  EXPECT_EQ(await_on_main(call, answer_later(call, finished), std::nullopt, TX_EXCEPTION, "late", nullptr), TX_OK);
  EXPECT_TRUE(call->result.empty()) << "returned before the answer";
  while (!finished) spin(milliseconds(20));
}

TEST(BridgeCall, AnExceptionBecomesTheGivenStatusWithItsMessage) {
  struct Case {
    const char* fact;
    std::int32_t exception_status;
    std::function<void()> work;
    std::int32_t status;
    const char* message;  // null: err stays null
  };
  const Case cases[] = {
      {"work that succeeds", TX_EXCEPTION, [] {}, TX_OK, nullptr},
      {"an exception is -3 with what()", TX_EXCEPTION, [] { throw std::runtime_error("boom"); },
       TX_EXCEPTION, "boom"},
      {"for icons it is -4", TX_TIMED_OUT, [] { throw std::runtime_error("icon boom"); }, TX_TIMED_OUT,
       "icon boom"},
      {"without a message: unknown error", TX_EXCEPTION, [] { throw 42; }, TX_EXCEPTION, "unknown error"},
  };
  for (const Case& c : cases) {
    Outcome outcome;
    run_on_main_and_wait([&] { guarded(outcome, c.exception_status, c.work); });
    char* err = nullptr;
    EXPECT_EQ(finish(outcome, &err), c.status) << c.fact;
    if (c.message) {
      ASSERT_NE(err, nullptr) << c.fact;
      EXPECT_STREQ(err, c.message) << c.fact;
    } else {
      EXPECT_EQ(err, nullptr) << c.fact;
    }
    std::free(err);
  }
}

TEST(BridgeCall, AMessageThatIsNotUtf8IsCopiedAsUnknownError) {
  Outcome outcome;
  outcome.fail(TX_FAILED, "bad \xff byte");
  char* err = nullptr;
  EXPECT_EQ(finish(outcome, &err), TX_FAILED);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "unknown error");
  std::free(err);
  EXPECT_EQ(finish(outcome, nullptr), TX_FAILED);  // no err: nothing to copy
}

}  // namespace
}  // namespace tandemix::bridge
