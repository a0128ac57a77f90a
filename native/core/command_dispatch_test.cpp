/*
 * Sends calls through dispatch_from against small command tables and checks what the recording
 * resolver receives. The fixture's table mixes sync bodies, which run on the test's own thread,
 * with async ones, which run on the process-wide blocking pool. Tests steer the async bodies with
 * a latch that reports a body has started and a gate that holds it until opened. Since a surplus
 * answer could arrive late, answer counts of async calls are final only once the pool is quiet.
 * The tests after the fixture build one-row tables for serialised, held and unanswered results.
 */
#include "core/command_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "platform/blocking_pool.h"
#include "core/dispatch_test_util.h"

namespace tandemix {
namespace {

using nlohmann::json;
using testing_support::Answer;
using testing_support::Call;
using testing_support::FakeApp;
using testing_support::make_call;

using namespace arg;

// Waits until no task of the process-wide pool is running, so late second answers would show.
void wait_until_pool_quiet() {
  // The limit keeps a stuck task from hanging the test run; when it passes, the function simply
  // returns and reports nothing.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline &&
         blocking_pool().thread_count() != blocking_pool().idle_count()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Serves only as a lookup type: the fixture never puts one into state_.
struct NeverRegistered {};

// A small table whose bodies the test controls: latches to hold tasks, switches to throw.
class DispatcherTest : public ::testing::Test {
 protected:
  // The bodies of "echo" and "hold" capture this, so the rows may be used only while the fixture
  // lives.
  DispatcherTest() {
    auto fails = [](const CommandArgs& a) { return a.boolean("fail"); };
    table_ = {
        {"echo",
         {text("word")},
         CommandMode::Sync,
         [this](const CommandArgs& a, const CommandContext& ctx) -> CommandResult {
           // Written without a lock, which works because the row is Sync: the body has finished
           // before dispatch returns to the test.
           echo_thread_ = std::this_thread::get_id();
           echo_context_ok_ = ctx.app == &app_ && ctx.state == &state_;
           return a.text("word");
         }},
        {"hold",
         {},
         CommandMode::Async,
         [this](const CommandArgs&, const CommandContext&) -> CommandResult {
           // Each "hold" call counts down once, so the latch must be created with exactly as many
           // counts as the test makes "hold" calls.
           started_->count_down();
           release_.wait();
           return "held";
         }},
        {"quick",
         {},
         CommandMode::Async,
         [](const CommandArgs&, const CommandContext&) -> CommandResult {
           return json{{"fast", true}};
         }},
        {"refuse",
         {text("path")},
         CommandMode::Async,
         [](const CommandArgs& a, const CommandContext&) -> CommandResult {
           return CommandError{"err.exists\x1f" + a.text("path")};
         }},
        {"boom",
         {boolean("fail")},
         CommandMode::Async,
         [fails](const CommandArgs& a, const CommandContext&) -> CommandResult {
           // answer_call catches this as a std::exception and puts its what() text behind the
           // command's name.
           if (fails(a)) throw std::runtime_error("disk on fire");
           return "fine";
         }},
        {"boom_fixed",
         {boolean("fail")},
         CommandMode::Async,
         [fails](const CommandArgs& a, const CommandContext&) -> CommandResult {
           // The same exception as in "boom", but this row has a fixed text, so "disk on fire"
           // does not reach the answer.
           if (fails(a)) throw std::runtime_error("disk on fire");
           return "fine";
         },
         "err.remote.mountFailed"},
        {"boom_sync",
         {boolean("fail")},
         CommandMode::Sync,
         [fails](const CommandArgs& a, const CommandContext&) -> CommandResult {
           if (fails(a)) throw 7;  // not even a std::exception
           return "fine";
         }},
        {"unregistered_state",
         {},
         CommandMode::Sync,
         [](const CommandArgs&, const CommandContext& ctx) -> CommandResult {
           // The lookup is expected to end the process, so the return after it only completes the
           // body.
           ctx.get<NeverRegistered>();
           return nullptr;
         }},
    };
  }
  // Pool tasks keep a raw pointer to their row in table_, so the members must stay until the tasks
  // are done. The gate has to open first, or held tasks would use up the whole waiting time.
  ~DispatcherTest() override {
    release_.open();  // never leave a pool task waiting on a latch that dies with us
    wait_until_pool_quiet();
  }

  // The default payload is an empty object, which suits commands without arguments and makes a
  // required one count as missing.
  Call call(const std::string& name, json payload = json::object()) {
    return make_call(name, std::move(payload), &app_, &state_);
  }
  // Passes a copy of the invocation, so the test keeps its own Call and can go on asking the
  // shared resolver.
  bool dispatch(Call& c) { return dispatch_from(table_, c.invocation); }

  FakeApp app_;
  ManagedState state_;
  std::vector<CommandRow> table_;
  // One gate for all "hold" bodies: once open it stays open, so later ones pass straight through.
  testing_support::Gate release_;
  // Held by pointer because a latch can be neither reset nor assigned; a test that needs another
  // count replaces it before its first dispatch.
  std::unique_ptr<std::latch> started_ = std::make_unique<std::latch>(1);
  std::thread::id echo_thread_;
  bool echo_context_ok_ = false;
};

TEST_F(DispatcherTest, SyncCommandIsAnsweredDuringTheCallOnTheCallingThread) {
  Call c = call("echo", {{"word", "hallo"}});
  ASSERT_TRUE(dispatch(c));
  ASSERT_EQ(c.resolver->count(), 1u);  // answered before dispatch returned
  EXPECT_EQ(c.resolver->wait()->value, "hallo");
  EXPECT_EQ(echo_thread_, std::this_thread::get_id());
  EXPECT_TRUE(echo_context_ok_);
}

// Runs the cases in order and keeps each Call, so that the counts can be checked together at the
// end.
TEST_F(DispatcherTest, AnswersAndRejectionsReachTheResolverOnce) {
  // The value is compared for rejections too; the resolver records null there, hence the nullptr
  // in the failing cases.
  struct Case {
    const char* fact;
    const char* command;
    json payload;
    bool ok;
    json value;
    std::string error;
  };
  // In the case with path 1 reading the arguments fails first, so the body of "refuse" does not
  // run and its "err.exists" text is absent.
  const std::vector<Case> cases = {
      {"async value", "quick", json::object(), true, json{{"fast", true}}, ""},
      {"async error text of the body",
       "refuse",
       {{"path", "/tmp/a"}},
       false,
       nullptr,
       "err.exists\x1f/tmp/a"},
      {"async argument error",
       "refuse",
       {{"path", 1}},
       false,
       nullptr,
       "invalid args `path` for command `refuse`: expected a string, found number 1"},
      {"sync argument error", "echo", json::object(), false, nullptr,
       "invalid args `word` for command `echo`: command echo missing required key word"},
      {"async body throws",
       "boom",
       {{"fail", true}},
       false,
       nullptr,
       "command `boom` failed unexpectedly: disk on fire"},
      {"async body throws, fixed text",
       "boom_fixed",
       {{"fail", true}},
       false,
       nullptr,
       "err.remote.mountFailed"},
      {"sync body throws a non-std value",
       "boom_sync",
       {{"fail", true}},
       false,
       nullptr,
       "command `boom_sync` failed unexpectedly: unknown exception"},
      // After each failure the same command is served normally.
      {"async after throwing", "boom", {{"fail", false}}, true, "fine", ""},
      {"fixed after throwing", "boom_fixed", {{"fail", false}}, true, "fine", ""},
      {"sync after throwing", "boom_sync", {{"fail", false}}, true, "fine", ""},
  };
  std::vector<Call> calls;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fact);
    calls.push_back(call(c.command, c.payload));
    ASSERT_TRUE(dispatch(calls.back()));
    // Waiting here before the next case makes the "after throwing" cases start only when the
    // failed call has been answered.
    std::optional<Answer> a = calls.back().resolver->wait();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->ok, c.ok);
    EXPECT_EQ(a->value, c.value);
    EXPECT_EQ(a->error, c.error);
  }
  // wait() returns at the first answer; a second one could still be on its way from a running
  // task.
  wait_until_pool_quiet();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].resolver->count(), 1u) << cases[i].fact;
  }
}

TEST_F(DispatcherTest, BlockedAsyncCallDoesNotHoldALaterOne) {
  Call held = call("hold");
  ASSERT_TRUE(dispatch(held));
  started_->wait();                       // the body is running and blocked
  EXPECT_EQ(held.resolver->count(), 0u);  // dispatch returned without an answer

  Call later = call("quick");
  ASSERT_TRUE(dispatch(later));
  auto a = later.resolver->wait();
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->ok);
  EXPECT_EQ(held.resolver->count(), 0u);  // still blocked while the later call was served

  release_.open();
  auto h = held.resolver->wait();
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->value, "held");
}

TEST_F(DispatcherTest, MoreBlockedCallsThanCoresStillServeANewCall) {
  // With 8 reported cores this is 20 calls; hardware_concurrency may also report 0, which still
  // leaves 4.
  const std::ptrdiff_t blocked = std::thread::hardware_concurrency() * 2 + 4;
  // Must be replaced before the first dispatch, since the bodies read started_ from pool threads.
  started_ = std::make_unique<std::latch>(blocked);
  std::vector<Call> holds;
  for (std::ptrdiff_t i = 0; i < blocked; ++i) {
    holds.push_back(call("hold"));
    ASSERT_TRUE(dispatch(holds.back()));
  }
  // This wait has no time limit: a pool capped below this number of threads would never let it
  // return.
  started_->wait();  // every one of them occupies a pool thread

  Call fresh = call("quick");
  ASSERT_TRUE(dispatch(fresh));
  auto a = fresh.resolver->wait();
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->ok);

  release_.open();
  for (auto& h : holds) {
    auto answer = h.resolver->wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->value, "held");
  }
  wait_until_pool_quiet();
  for (auto& h : holds) EXPECT_EQ(h.resolver->count(), 1u);
}

// The names differ from "echo" in case, by a trailing space or altogether. No row matches, so
// dispatch_row is not reached and the answer is left to the caller.
TEST_F(DispatcherTest, UnknownNamesAreNotHandledAndNotAnswered) {
  for (const std::string name : {"Echo", "echo ", "", "list_dir"}) {
    Call c = call(name, {{"word", "x"}});
    EXPECT_FALSE(dispatch(c)) << name;
    EXPECT_EQ(c.resolver->count(), 0u) << name;
  }
}

TEST_F(DispatcherTest, UnregisteredStateStopsTheProgramWithAMessage) {
  // This style starts the test binary afresh for the child instead of continuing from a bare fork,
  // which matters when pool threads already exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Call c = call("unregistered_state");
  // Only a real end of the process passes: answer_call would catch an exception and turn it into a
  // rejection.
  EXPECT_DEATH(dispatch(c), "state not managed");
}

}  // namespace
}  // namespace tandemix

namespace tandemix {
namespace {

// Calls the row "listing" of `table` without arguments.
bool call_listing(const std::vector<CommandRow>& table, std::shared_ptr<Resolver> resolver) {
  // Static, so the pointers placed in the context stay valid after the function returns.
  static testing_support::FakeApp app;
  static ManagedState state;
  Invocation call;
  call.name = "listing";
  call.resolver = std::move(resolver);
  call.context = CommandContext{&app, &state};
  return dispatch_from(table, std::move(call));
}

// A body that writes its own JSON text (listings) reaches the page as that text, key order kept.
TEST(Dispatcher, SerialisedAnswersKeepTheirText) {
  std::vector<CommandRow> table = {
      {"listing", {}, CommandMode::Sync,
       [](const CommandArgs&, const CommandContext&) -> CommandResult {
         return CommandResult::serialized(R"({"name":"b","path":"/b","isDir":false})");
       }}};
  auto resolver = std::make_shared<testing_support::RecordingResolver>();
  ASSERT_TRUE(call_listing(table, resolver));
  auto answer = resolver->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
  // Parsing into nlohmann::json sorts the keys and would put "isDir" first, so only the raw text
  // can show that the order was kept.
  EXPECT_EQ(answer->serialized, R"({"name":"b","path":"/b","isDir":false})");
  EXPECT_EQ(resolver->count(), 1u);
}

// What a body holds for its answer (a listing's slot) outlives the body and goes to the resolver,
// which lets go of it once the page has the answer.
TEST(Dispatcher, WhatASerialisedAnswerHoldsStaysUntilTheResolverLetsGo) {
  auto slot = std::make_shared<int>(7);
  // Observes the slot without owning it, so expired() tells when the last owner has let go.
  std::weak_ptr<int> watch = slot;
  std::vector<CommandRow> table = {
      {"listing", {}, CommandMode::Sync,
       [held = std::move(slot)](const CommandArgs&, const CommandContext&) mutable -> CommandResult {
         // The move empties the capture, so this body can hand its slot over only once.
         return CommandResult::serialized("[]", std::move(held));
       }}};
  auto resolver = std::make_shared<testing_support::RecordingResolver>();
  ASSERT_TRUE(call_listing(table, resolver));
  ASSERT_TRUE(resolver->wait().has_value());
  table.clear();  // the body and anything it captured are gone
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(resolver->kept(), watch.lock());
  // Overwrites the resolver's reference, by now the last one, as letting go after delivery would.
  resolver->keep_until_delivered(nullptr);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace tandemix

namespace tandemix {
namespace {

// A restart replaces the process: its call is neither answered nor, by a dropped resolver, rejected.
TEST(Dispatcher, AnUnansweredResultLeavesTheCallOpen) {
  std::vector<CommandRow> table = {
      {"restart", {}, CommandMode::Sync,
       [](const CommandArgs&, const CommandContext&) -> CommandResult { return CommandResult::unanswered(); }}};
  // Locals are enough here because the row is Sync and its body ends before dispatch_from returns.
  testing_support::FakeApp app;
  ManagedState state;
  auto resolver = std::make_shared<testing_support::RecordingResolver>();
  std::weak_ptr<testing_support::RecordingResolver> watch = resolver;
  Invocation call;
  call.name = "restart";
  call.resolver = resolver;
  call.context = CommandContext{&app, &state};
  ASSERT_TRUE(dispatch_from(table, std::move(call)));
  EXPECT_EQ(resolver->count(), 0u);
  // The invocation's reference went with the call, so from here on only the one answer_call put on
  // the heap keeps the resolver alive.
  resolver.reset();
  EXPECT_FALSE(watch.expired()) << "the resolver must outlive the call, or dropping it would answer";
}

}  // namespace
}  // namespace tandemix
