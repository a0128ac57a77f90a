/*
 * Drives ChildHandle with real /bin/sh children: polling, bounded waits, killing, deadlines,
 * dropping the handle and a failed start. Besides the reported outcome, the tests look at the
 * process itself through /proc and signal 0, to see that an ended child was reaped. The sleeps and
 * limits leave room for the supervising thread, which checks its flags about every 50 ms.
 */
#include "platform/child_handle.h"

#include <signal.h>

#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

using std::chrono::milliseconds;

ChildRequest shell(const std::string& script) {
  ChildRequest r;
  r.program = "/bin/sh";
  r.args = {"-c", script};
  return r;
}

ChildHandle start_ok(ChildRequest request) {
  auto handle = ChildHandle::start(std::move(request));
  // Thrown, since a helper that returns a value cannot use ASSERT; GoogleTest reports the
  // exception as a failure of the calling test.
  if (!handle.ok()) throw std::runtime_error(handle.error().text_with_path());
  return std::move(handle.value());
}

// Gone, or at least not left behind as a zombie of this process.
bool reaped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string pid_field, comm, state;
  // The line begins "pid (comm) state". Splitting at spaces works as long as the command name has
  // none, as with sh.
  stat >> pid_field >> comm >> state;
  return state != "Z";
}

bool eventually_reaped(pid_t pid) {
  for (int i = 0; i < 60; ++i) {
    // Signal 0 only tests whether the process exists and also succeeds on a zombie, so its failure
    // shows that the pid is gone. The loop allows about 3 s.
    if (reaped(pid) && ::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return false;
}

TEST(ChildHandle, RunningChildCanBePolledWaitedForAndKilled) {
  // The shell ignores SIGTERM, so this child ends early only by SIGKILL.
  ChildHandle handle = start_ok(shell("trap '' TERM; echo up; sleep 30"));
  EXPECT_FALSE(handle.poll().has_value());
  EXPECT_FALSE(handle.wait_for(milliseconds(100)).has_value()) << "the limit must be kept";
  handle.kill();
  // The kill is noticed within a tick of 50 ms. Should a leftover sleep hold the output open,
  // supervise gives up on it 150 ms after the shell ended, well within this limit.
  const auto outcome = handle.wait_for(milliseconds(2000));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->end, ChildEnd::Cancelled);
  EXPECT_EQ(outcome->out, "up\n");
  EXPECT_TRUE(handle.poll().has_value());
  EXPECT_TRUE(eventually_reaped(handle.pid()));
}

TEST(ChildHandle, ChildEndsOnItsOwnOrAtItsDeadline) {
  struct Case {
    const char* script;
    std::optional<milliseconds> timeout;
    ChildEnd end;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {"echo failed >&2; exit 4", std::nullopt, ChildEnd::Exited, 4, "failed\n"},
      {"echo slow >&2; sleep 30", milliseconds(200), ChildEnd::TimedOut, 0, "slow\n"},
  };
  for (const auto& c : cases) {
    ChildRequest r = shell(c.script);
    r.timeout = c.timeout;
    ChildHandle handle = start_ok(r);
    const auto outcome = handle.wait_for(milliseconds(3000));
    ASSERT_TRUE(outcome.has_value()) << c.script;
    EXPECT_EQ(outcome->end, c.end) << c.script;
    // A timed-out child keeps code 0, because supervise fills in the code only when it did not
    // kill the child itself.
    EXPECT_EQ(outcome->code, c.code) << c.script;
    EXPECT_EQ(outcome->err, c.err) << c.script;
    EXPECT_TRUE(eventually_reaped(handle.pid())) << c.script;
  }
}

TEST(ChildHandle, DroppedHandleLeavesNoZombieAndCallsNoHandlerAfterwards) {
  // Shared ownership, because the handler lives on in the detached supervising thread, which may
  // outlast this function.
  auto lines = std::make_shared<std::vector<std::string>>();
  auto lines_mutex = std::make_shared<std::mutex>();
  ChildRequest r = shell("echo early; sleep 0.4; echo late");
  r.on_out_line = [lines, lines_mutex](std::string_view l) {
    std::lock_guard lock(*lines_mutex);
    lines->emplace_back(l);
  };
  pid_t pid = -1;
  {
    ChildHandle handle = start_ok(r);
    pid = handle.pid();
    // Drops the handle at about 150 ms, between "early" at the start and "late" at 400 ms.
    std::this_thread::sleep_for(milliseconds(150));
  }
  EXPECT_TRUE(::kill(pid, 0) == 0 && reaped(pid)) << "dropping the handle must not end the child";
  // The supervising thread goes on without the handle and still collects the child's exit status.
  EXPECT_TRUE(eventually_reaped(pid));
  std::lock_guard lock(*lines_mutex);
  EXPECT_EQ(*lines, std::vector<std::string>{"early"});
}

TEST(ChildHandle, StartFailureIsAnError) {
  ChildRequest r;
  r.program = "/nonexistent/helper";
  // The spawn error is returned before any supervising thread is started.
  auto handle = ChildHandle::start(r);
  ASSERT_FALSE(handle.ok());
  EXPECT_EQ(handle.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tandemix
