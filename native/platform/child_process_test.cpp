/*
 * Runs real processes, many of them /bin/sh scripts, and checks arguments, streams, environment,
 * end states, time limits and clean-up. shell builds a request and run_ok runs it, turning a
 * failed start into a test failure; tests that expect a failed start call run_child or
 * start_detached directly. FakeProgram is used where a test must see which arguments, input or
 * variables a program received. Several tests read /proc and so need Linux. Upper limits on
 * elapsed time lie well above the normal duration and below that of a run that got stuck.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/process_gone.h"

namespace tandemix {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using tandemix::fakes::FakeProgram;
using tandemix::fakes::TempFolder;
using tandemix::test_support::process_gone;

// After -c and the script, sh takes the next argument as $0. The fixed "sh" fills that place, so
// the first entry of args is $1 in the script.
ChildRequest shell(const std::string& script, std::vector<std::string> args = {}) {
  ChildRequest r;
  r.program = "/bin/sh";
  r.args = {"-c", script, "sh"};
  r.args.insert(r.args.end(), args.begin(), args.end());
  return r;
}

// If the start fails, the failure is recorded and a default outcome returned, so the calling test
// carries on to its own checks.
ChildOutcome run_ok(ChildRequest request) {
  auto result = run_child(std::move(request));
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().text_with_path());
  return result.ok() ? result.value() : ChildOutcome{};
}

// The bytes are the same on every run, so output can be compared with input. Index 0 gives 0,
// index 1 gives 7919 >> 3 = 989, cut to the byte 221, and index 2 gives 1979, cut to 187.
std::string binary_pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7919u) >> 3);
  return s;
}

TEST(ChildProcess, ArgumentsArriveByteForByteWithoutAShell) {
  TempFolder dir;
  FakeProgram fake(dir.path(), "tool");
  const std::string marker = dir.path() + "/injected";
  // Every entry would change if a shell read it: split at spaces, expanded, dropped when empty, or
  // run, in which case the marker file would appear.
  const std::vector<std::string> args = {
      "two words", "\"double\" and 'single'", "$(touch " + marker + ")", "`touch " + marker + "`",
      "a; touch " + marker, "", "-n", "--", "back\\slash", "line\nbreak", "*", "ümlaut €"};
  ChildRequest r;
  r.program = fake.path();
  r.args = args;
  auto outcome = run_ok(r);
  EXPECT_TRUE(outcome.succeeded());
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, args);
  EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "an argument was run as a command";
}

TEST(ChildProcess, InputAndOutputPassUnchanged) {
  struct Case {
    const char* fact;
    std::string input;
  };
  // One MiB is more than a Linux pipe holds by default, so writing and reading must take turns.
  // The length 4 is given because a plain literal would end at its first NUL. The empty input is
  // still a set one, so cat gets a pipe that is closed at once, not /dev/null.
  const Case cases[] = {
      {"one MiB of binary bytes through cat", binary_pattern(1 << 20)},
      {"NUL bytes and no final line feed", std::string("a\0b\0", 4)},
      {"an empty input", ""},
  };
  for (const auto& c : cases) {
    ChildRequest r;
    r.program = "/bin/cat";
    r.input = c.input;
    auto outcome = run_ok(r);
    EXPECT_TRUE(outcome.succeeded()) << c.fact;
    // Compared with == inside EXPECT_TRUE so that a failure prints a size and not a MiB of bytes.
    EXPECT_TRUE(outcome.out == c.input) << c.fact << ": got " << outcome.out.size() << " bytes";
  }
}

TEST(ChildProcess, BothStreamsCarryMoreThanAPipeHoldsWhileInputIsStillWritten) {
  const std::string input = binary_pattern(3 << 20);
  // tee copies each block to both streams. A parent that drained one stream before the other, or
  // wrote all input first, would block against a child that is itself blocked on a full pipe.
  ChildRequest r = shell("tee /dev/stderr");
  r.input = input;
  auto outcome = run_ok(r);
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_TRUE(outcome.out == input);
  EXPECT_TRUE(outcome.err == input);
}

TEST(ChildProcess, ChildThatStopsReadingInputDoesNotHurtTheCaller) {
  // The shell ends with most of the 4 MiB unread, so the parent's writes meet a pipe without a
  // reader. That must neither kill the test process by SIGPIPE nor turn the outcome into a
  // failure.
  ChildRequest r = shell("head -c 10 >/dev/null; echo done");
  r.input = binary_pattern(4 << 20);
  auto outcome = run_ok(r);
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.out, "done\n");
}

TEST(ChildProcess, EndIsReportedAsExitStatusOrSignal) {
  struct Case {
    const char* script;
    ChildEnd end;
    int code;
  };
  // The meaning of code depends on end: an exit status for Exited, a signal number for Signaled.
  // $$ is the shell's own pid, so the last two scripts kill the shell itself.
  const Case cases[] = {
      {"exit 0", ChildEnd::Exited, 0},
      {"exit 3", ChildEnd::Exited, 3},
      {"exit 255", ChildEnd::Exited, 255},
      {"kill -TERM $$", ChildEnd::Signaled, SIGTERM},
      {"kill -KILL $$", ChildEnd::Signaled, SIGKILL},
  };
  for (const auto& c : cases) {
    auto outcome = run_ok(shell(c.script));
    EXPECT_EQ(outcome.end, c.end) << c.script;
    EXPECT_EQ(outcome.code, c.code) << c.script;
    EXPECT_EQ(outcome.succeeded(), c.end == ChildEnd::Exited && c.code == 0) << c.script;
  }
}

TEST(ChildProcess, DeadlineAndCancelKillAChildThatIgnoresTerm) {
  std::atomic<bool> cancel{false};
  struct Case {
    const char* fact;
    std::optional<milliseconds> timeout;
    bool cancel_after_100ms;
    ChildEnd end;
  };
  const Case cases[] = {
      {"deadline", milliseconds(200), false, ChildEnd::TimedOut},
      {"cancel flag", std::nullopt, true, ChildEnd::Cancelled},
  };
  for (const auto& c : cases) {
    // Both cases share the one flag, so it is cleared before each run.
    cancel = false;
    // An ignored signal stays ignored in the programs a shell starts, so sleep is deaf to TERM as
    // well and only SIGKILL ends the group.
    ChildRequest r = shell("trap '' TERM; echo started; while :; do sleep 1; done");
    r.timeout = c.timeout;
    r.cancel = &cancel;
    r.own_process_group = true;
    std::thread setter;
    if (c.cancel_after_100ms) {
      setter = std::thread([&] {
        std::this_thread::sleep_for(milliseconds(100));
        cancel = true;
      });
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto outcome = run_ok(r);
    const auto took = std::chrono::steady_clock::now() - t0;
    // Joined after the time is taken, so that the join does not count, and before the next case
    // clears the flag.
    if (setter.joinable()) setter.join();
    EXPECT_EQ(outcome.end, c.end) << c.fact;
    EXPECT_FALSE(outcome.succeeded()) << c.fact;
    EXPECT_EQ(outcome.out, "started\n") << c.fact;
    EXPECT_LT(took, std::chrono::seconds(2)) << c.fact;
  }
}

TEST(ChildProcess, DeadlineHoldsAgainstAChildThatWritesWithoutPause) {
  size_t lines = 0;
  ChildRequest r;
  // yes writes without end, so its pipe nearly always has data. A loop that looked at the deadline
  // only when nothing was ready to read might never stop.
  r.program = "/usr/bin/yes";
  r.timeout = milliseconds(200);
  r.on_out_line = [&](std::string_view) { ++lines; };
  const auto t0 = std::chrono::steady_clock::now();
  auto outcome = run_ok(r);
  EXPECT_EQ(outcome.end, ChildEnd::TimedOut);
  EXPECT_GT(lines, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(ChildProcess, KillingAnOwnGroupEndsItsDescendantsToo) {
  // The shell prints the pid of its background sleep, then waits, so it is still alive when the
  // 300 ms run out.
  ChildRequest r = shell("sleep 30 & echo $!; wait");
  r.own_process_group = true;
  r.timeout = milliseconds(300);
  auto outcome = run_ok(r);
  EXPECT_EQ(outcome.end, ChildEnd::TimedOut);
  const pid_t sleeper = std::stoi(outcome.out);
  // The orphaned sleep is reaped by another process at some later moment, hence up to 40 checks at
  // 50 ms, two seconds in all, far less than its own 30 seconds.
  for (int i = 0; i < 40 && !process_gone(sleeper); ++i) std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(process_gone(sleeper));
}

TEST(ChildProcess, BackgroundDescendantHoldingTheOutputDoesNotDelayTheReturn) {
  const auto t0 = std::chrono::steady_clock::now();
  // sleep inherits both output pipes and keeps them open for 5 seconds after the shell has ended.
  // Waiting for the end of output alone would break the 2 second limit; the printed pid lets the
  // test kill the sleep afterwards.
  auto outcome = run_ok(shell("sleep 5 & echo $!; echo done >&2"));
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.err, "done\n");
  EXPECT_LT(took, std::chrono::seconds(2));
  ::kill(std::stoi(outcome.out), SIGKILL);
}

TEST(ChildProcess, ChildGetsOnlyStandardDescriptorsAndDefaultSignals) {
  // The caller holds an inheritable descriptor, ignores SIGPIPE (as main does) and blocks a signal.
  const int leaked = ::fcntl(::open("/dev/null", O_RDONLY), F_DUPFD, 40);
  // F_DUPFD gives the lowest free number from 40 up and does not set close-on-exec, so exec alone
  // would pass this descriptor on.
  ASSERT_GE(leaked, 40);
  // The signal action and mask belong to the test process, so the old values are kept and put back
  // before the checks on the output can end the test early.
  struct sigaction ignore {}, old_pipe {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);

  // ls reads the shell's table from outside, so its own descriptor is not listed.
  auto fds = run_ok(shell("ls /proc/$$/fd"));
  ChildRequest grep;  // reads its own state; a shell masks signals for a moment around each fork
  grep.program = "/bin/grep";
  grep.args = {"-E", "^Sig(Blk|Ign)", "/proc/self/status"};
  auto status = run_ok(grep);

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::close(leaked);

  EXPECT_EQ(fds.out, "0\n1\n2\n");
  // Two lines of 25 characters: 8 for the label and tab, 16 hex digits, and the line feed. The
  // digits of the second line therefore start at 25 + 8 = 33.
  ASSERT_EQ(status.out.size(), 50u) << status.out;
  EXPECT_EQ(status.out.substr(0, 24), "SigBlk:\t0000000000000000") << "no signal blocked";
  // Signals 1 to 31 are the low 31 bits; the C library keeps two of its own above them.
  const auto ignored = std::stoull(status.out.substr(33, 16), nullptr, 16);
  EXPECT_EQ(ignored & 0x7fffffffULL, 0u) << "no standard signal ignored, SIGPIPE included";
}

TEST(ChildProcess, EnvironmentIsInheritedWithVariablesSetOrRemoved) {
  ::setenv("TX_INHERITED", "kept", 1);
  ::setenv("TX_REMOVED", "present", 1);
  // ${NAME-unset} prints "unset" only when the variable does not exist; an empty one would print
  // nothing, so removing is told apart from emptying.
  ChildRequest r = shell("echo \"$TX_INHERITED|${TX_REMOVED-unset}|$TX_SET\"");
  r.env = {{"TX_REMOVED", std::nullopt}, {"TX_SET", "new value; $(x)"}};
  auto outcome = run_ok(r);
  ::unsetenv("TX_INHERITED");
  ::unsetenv("TX_REMOVED");
  EXPECT_EQ(outcome.out, "kept|unset|new value; $(x)\n");
}

TEST(ChildProcess, InheritedVariablesAreDroppedByNameBeforeChangesApply) {
  ::setenv("TX_DROP_ONE", "a", 1);
  ::setenv("TX_DROP_TWO", "b", 1);
  ::setenv("TX_KEEP", "c", 1);
  ChildRequest r = shell("echo \"${TX_DROP_ONE-unset}|${TX_DROP_TWO-unset}|$TX_KEEP\"");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  r.drop_inherited = [](std::string_view name) { return name.rfind("TX_DROP_", 0) == 0; };
  // This name is also dropped by the filter. The filter sees inherited entries only, so the value
  // set here gets through.
  r.env = {{"TX_DROP_TWO", "set again"}};
  auto outcome = run_ok(r);
  for (auto name : {"TX_DROP_ONE", "TX_DROP_TWO", "TX_KEEP"}) ::unsetenv(name);
  EXPECT_EQ(outcome.out, "unset|set again|c\n");
}

TEST(ChildProcess, OutputFileTakesBothStreamsAppendedAndNothingIsCollected) {
  TempFolder tmp;
  const std::string log = tmp / "helper.log";
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // it is opened for appending.
  std::ofstream(log) << "earlier\n";
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ChildRequest r = shell("echo out; echo err >&2; echo out2");
  r.output_file = fd;
  bool handler_called = false;
  r.on_out_line = [&](std::string_view) { handler_called = true; };
  auto outcome = run_ok(r);
  ::close(fd);
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(handler_called);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // The order of the three new lines is certain only because both streams write to the same open
  // file; two pipes would not keep the order between them.
  EXPECT_EQ(text.str(), "earlier\nout\nerr\nout2\n");
}

TEST(ChildProcess, OutputLinesAreHandedOverInOrderOnTheCallingThread) {
  std::vector<std::string> out_lines, err_lines;
  bool other_thread = false;
  const auto caller = std::this_thread::get_id();
  // CR LF counts as one line end, so no empty line follows "b". A CR alone ends a line too, as in
  // progress displays, and the unfinished "d" is handed over when the output ends.
  ChildRequest r = shell("printf 'a\\nb\\r\\nc\\rd'; printf '10%%\\r20%%\\r' >&2");
  r.on_out_line = [&](std::string_view l) {
    other_thread |= std::this_thread::get_id() != caller;
    out_lines.emplace_back(l);
  };
  r.on_err_line = [&](std::string_view l) { err_lines.emplace_back(l); };
  auto outcome = run_ok(r);
  EXPECT_THAT(out_lines, ElementsAre("a", "b", "c", "d"));
  EXPECT_THAT(err_lines, ElementsAre("10%", "20%"));
  EXPECT_FALSE(other_thread);
  // Lines given to a handler are not collected as well.
  EXPECT_EQ(outcome.out, "");
}

TEST(ChildProcess, StartFailuresAreErrorsAndStartNothing) {
  TempFolder dir;
  const std::string not_executable = dir.path() + "/plain";
  std::ofstream(not_executable) << "#!/bin/sh\necho ran\n";
  ::chmod(not_executable.c_str(), 0644);
  struct Case {
    const char* fact;
    ChildRequest request;
    IoErrorKind kind;
    std::string text;
  };
  ChildRequest nul_arg = shell("echo ran", {std::string("a\0b", 3)});
  ChildRequest bad_env = shell("echo ran");
  // The 9 bytes are "hunter2", a NUL and "x". The NUL makes the request invalid, and the loop
  // below checks that the value does not show up in the error.
  bad_env.env = {{"TX_SECRET", std::string("hunter2\0x", 9)}};
  ChildRequest relative;
  relative.program = "cat";
  ChildRequest missing;
  missing.program = dir.path() + "/missing";
  ChildRequest denied;
  denied.program = not_executable;
  // The first two cases fail in exec and carry the system's error text; the other three are
  // refused by the request check before a process exists.
  const Case cases[] = {
      {"missing program", missing, IoErrorKind::NotFound, "No such file or directory (os error 2)"},
      {"file without execute permission", denied, IoErrorKind::PermissionDenied,
       "Permission denied (os error 13)"},
      {"relative program path", relative, IoErrorKind::InvalidInput, "Programmpfad ist nicht absolut"},
      {"NUL inside an argument", nul_arg, IoErrorKind::InvalidInput, "Argument enthält ein Nullbyte"},
      {"NUL inside an environment value", bad_env, IoErrorKind::InvalidInput,
       "ungültige Umgebungsvariable"},
  };
  for (const auto& c : cases) {
    auto result = run_child(c.request);
    ASSERT_FALSE(result.ok()) << c.fact;
    EXPECT_EQ(result.error().kind, c.kind) << c.fact;
    EXPECT_EQ(result.error().text(), c.text) << c.fact;
    EXPECT_THAT(result.error().text_with_path(), Not(HasSubstr("hunter2"))) << c.fact;
  }
}

TEST(ChildProcess, NotAvailableProgramFailsBeforeAnythingStarts) {
  // osascript belongs to macOS, so the error comes from request_for itself and there is no request
  // to run.
  auto request = request_for(Program::Osascript, {"-e", "x"});
  ASSERT_FALSE(request.ok());
  EXPECT_EQ(request.error().kind, IoErrorKind::NotFound);
  EXPECT_EQ(request.error().text(), "osascript ist auf diesem System nicht verfügbar");
}

TEST(ChildProcess, RequestForATableProgramRunsTheOverriddenFake) {
  TempFolder dir;
  FakeProgram fake(dir.path(), "diskutil");
  fake.set_output("/dev/disk4\n");
  fake.set_error("warning\n");
  fake.set_status(1);
  ScopedProgramOverride redirect(Program::Diskutil, fake.path());
  auto request = request_for(Program::Diskutil, {"unmount", "/Volumes/A B"});
  ASSERT_TRUE(request.ok());
  // The explicit 13 counts 6 letters, the NUL, 5 letters and the line feed; without it the input
  // would end at "secret".
  request.value().input = std::string("secret\0bytes\n", 13);
  auto outcome = run_ok(request.value());
  // A non-zero exit status is an outcome and not an error, so run_ok still accepts it.
  EXPECT_EQ(outcome.end, ChildEnd::Exited);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.out, "/dev/disk4\n");
  EXPECT_EQ(outcome.err, "warning\n");
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0].args, ElementsAre("unmount", "/Volumes/A B"));
  EXPECT_EQ(calls[0].input, std::string("secret\0bytes\n", 13));
}

TEST(ChildProcess, AWorkingFolderIsWhereTheChildStarts) {
  TempFolder dir;
  const std::string folder = dir.path() + "/with space";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ChildRequest in_folder = shell("pwd");
  in_folder.working_dir = folder;
  EXPECT_EQ(run_ok(in_folder).out, folder + "\n");

  // The shell itself exists, so the error can come only from the folder.
  ChildRequest missing = shell("pwd");
  missing.working_dir = dir.path() + "/missing";
  auto result = run_child(missing);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "No such file or directory (os error 2)");
}

// A detached child runs on while the caller goes on, in its own session, on /dev/null, and is
// reaped by us when it ends: nothing is left behind, not even a zombie.
TEST(ChildProcess, ADetachedChildRunsOnItsOwnAndIsReapedWhenItEnds) {
  TempFolder dir;
  const std::string report = dir.path() + "/report", gate = dir.path() + "/gate";
  // The script waits for the gate file, so it cannot end before the test has seen it running. The
  // report is written under another name and then moved, so the polling test never reads half of
  // it.
  ChildRequest request = shell(
      "while [ ! -e \"$1\" ]; do sleep 0.02; done; "
      "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
      "{ pwd; ps -o sid= -p $$ | tr -d ' '; echo \"$fds\"; } > \"$2.tmp\"; "
      "mv \"$2.tmp\" \"$2\"",
      {gate, report});
  request.working_dir = dir.path();
  auto started = start_detached(request);
  ASSERT_TRUE(started.ok()) << started.error().text();
  const pid_t pid = started.value();
  EXPECT_FALSE(process_gone(pid)) << "still running: the call did not wait for it";
  std::ofstream(gate) << "go";
  for (int i = 0; i < 500 && !std::ifstream(report).good(); ++i) std::this_thread::sleep_for(milliseconds(10));
  std::ifstream in(report);
  std::string cwd, sid, in0, out1, err2;
  std::getline(in, cwd);
  std::getline(in, sid);
  std::getline(in, in0);
  std::getline(in, out1);
  std::getline(in, err2);
  EXPECT_EQ(cwd, dir.path());
  // A session's number is the pid of its leader, so equal numbers mean the child leads it.
  EXPECT_EQ(sid, std::to_string(pid)) << "leads a session of its own";
  EXPECT_EQ(in0, "/dev/null");
  EXPECT_EQ(out1, "/dev/null");
  EXPECT_EQ(err2, "/dev/null");
  bool reaped = false;
  for (int i = 0; i < 500 && !reaped; ++i) {
    // Signal 0 only tests whether the pid exists, and it still does for a zombie. A failing call
    // therefore shows that the child has been waited for.
    reaped = ::kill(pid, 0) != 0;
    if (!reaped) std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(reaped) << "no zombie is left";

  ChildRequest missing = shell("true");
  missing.working_dir = dir.path() + "/missing";
  EXPECT_FALSE(start_detached(missing).ok());
}

TEST(ChildProcess, TheFakeRecordsNamedVariablesAndCanHoldUntilKilled) {
  TempFolder dir;
  FakeProgram fake(dir.path(), "rclone");
  // The three names cover a value with '=', a space and a line feed, an empty value, and a removed
  // variable. The empty one must be recorded and the removed one must be missing.
  fake.record_env({"TX_FAKE_SET", "TX_FAKE_EMPTY", "TX_FAKE_UNSET"});
  fake.set_output("ready\n");
  fake.hold();
  ChildRequest request;
  request.program = fake.path();
  request.args = {"mount"};
  request.env = {{"TX_FAKE_SET", "a=b c\nd"}, {"TX_FAKE_EMPTY", ""}, {"TX_FAKE_UNSET", std::nullopt}};
  // The fake does not end by itself, so this time must be enough for it to start, print and record
  // the call before it is killed.
  request.timeout = milliseconds(1500);
  auto outcome = run_ok(request);
  EXPECT_EQ(outcome.end, ChildEnd::TimedOut) << "held until killed";
  EXPECT_EQ(outcome.out, "ready\n");
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].env, (std::map<std::string, std::string>{{"TX_FAKE_EMPTY", ""},
                                                              {"TX_FAKE_SET", "a=b c\nd"}}));
}

// The terminal mode: what tools that check for a terminal see, both streams in one with CR LF
// ends cut into lines, the end of output although the terminal reports EIO, and cancellation of
// the whole session.
TEST(ChildProcessTerminal, BothStreamsArriveAsLinesFromARealTerminal) {
  // "50 200" below is the size spawn_on_terminal gives the terminal, in rows and columns. The
  // second printf leaves its line open, to show that the last piece is still handed over.
  auto request = shell("test -t 0 && test -t 1 && test -t 2 && echo terminal; stty size; "
                       "printf 'a\\rb\\n' >&2; printf 'no end'");
  request.pseudo_terminal = true;
  std::vector<std::string> lines;
  request.on_out_line = [&](std::string_view line) { lines.emplace_back(line); };
  const auto outcome = run_ok(std::move(request));
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_THAT(lines, ElementsAre("terminal", "50 200", "a", "b", "no end"));
}

TEST(ChildProcessTerminal, CollectedOutputAndExitStatus) {
  auto request = shell("echo out; echo err >&2; exit 3");
  request.pseudo_terminal = true;
  const auto outcome = run_ok(std::move(request));
  EXPECT_EQ(outcome.end, ChildEnd::Exited);
  EXPECT_EQ(outcome.code, 3);
  // The terminal turns each LF into CR LF, and collected output keeps that unchanged. Standard
  // error lands in out because the terminal carries a single stream.
  EXPECT_EQ(outcome.out, "out\r\nerr\r\n");
}

TEST(ChildProcessTerminal, CancelKillsTheSessionIncludingItsChildren) {
  TempFolder dir;
  const std::string pid_file = dir.path() + "/grandchild";
  auto request = shell("sleep 30 & echo $! > \"$1\"; wait", {pid_file});
  // own_process_group is left unset: the new session already makes the child the leader of a
  // group.
  request.pseudo_terminal = true;
  std::atomic<bool> cancel{false};
  request.cancel = &cancel;
  std::thread stopper([&] {
    for (int i = 0; i < 100 && !std::ifstream(pid_file).good(); ++i) std::this_thread::sleep_for(milliseconds(20));
    // The file exists as soon as the shell opens it, a moment before the pid is written, so the
    // thread waits a little longer before cancelling.
    std::this_thread::sleep_for(milliseconds(50));
    cancel = true;
  });
  const auto outcome = run_ok(std::move(request));
  stopper.join();
  EXPECT_EQ(outcome.end, ChildEnd::Cancelled);
  pid_t grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  // Stops here if no pid could be read, as 0 would not name the grandchild.
  ASSERT_GT(grandchild, 0);
  for (int i = 0; i < 100 && !process_gone(grandchild); ++i) std::this_thread::sleep_for(milliseconds(20));
  EXPECT_TRUE(process_gone(grandchild));
}

}  // namespace
}  // namespace tandemix
