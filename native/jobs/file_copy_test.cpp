/*
 * Runs copy_file_into_place on real files in a scratch folder and judges it mostly by what the
 * destination holds and which names the folder lists. Errors, cancellation and pauses come from a
 * changed FileCalls table, installed for a scope and otherwise passing on to the system. The
 * `existed` argument selects the path under test: true goes through a temporary sibling and a
 * rename over the old entry, false tries an unnamed file first and falls back to a sibling.
 */
#include "jobs/file_copy.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include "core/path_functions.h"
#include "jobs/copy_errors.h"
#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
#include "platform/text.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::exists_entry;
using copy_test::names_in;
using copy_test::read_file;
using copy_test::write_file;

std::string outcome(const Status& status) { return status.ok() ? "ok" : status.error().text(); }

class CopyFileIntoPlaceTest : public ::testing::Test {
 protected:
  // 100000 bytes is more than the 4096 after which a held copy pauses, and less than one 8 MiB
  // range chunk.
  void SetUp() override { write_file(src_, std::string(100000, 'n')); }
  Status copy(bool existed) { return copy_file_into_place(fixture_.context, src_, dst_, existed); }
  // The local copy with copy_file_range answering `err` every time.
  static FileCalls failing_range(int err) {
    // EIO is neither a reason to switch to read and write nor a metadata refusal, so the copy
    // gives up without trying another way.
    FileCalls calls = system_file_calls();
    calls.copy_file_range = [err](int, int, size_t) -> ssize_t {
      errno = err;
      return -1;
    };
    return calls;
  }

  // The copy held after its first 4 KiB while `during` looks at the folder.
  enum class Way { Unnamed, Named };  // a new file's: as the file system offers, or as without unnamed files
  // The copy runs in its own thread while `during` runs in the test's. The replaced calls are
  // installed before that thread starts and stay until after the join, so the copier never holds a
  // table that is gone.
  Status copy_held(bool existed, const std::function<void()>& during, Way way = Way::Unnamed) {
    copy_test::Hold hold;
    const FileCalls held = copy_test::calls_held_after(hold, 4096);
    ScopedFileCalls scoped(way == Way::Named ? copy_test::without_unnamed_files(held) : held);
    Status result = ok_status();
    std::thread copier([&] { result = copy(existed); });
    // `during` is skipped if the copy never reaches the hold; tests that must not pass unnoticed
    // then set a flag in it. An ASSERT inside it leaves only the lambda, so release and join still
    // follow.
    if (hold.wait_arrived()) during();
    hold.release();
    copier.join();
    return result;
  }

  // Declared before src_ and dst_, whose initialisers use it.
  testing::ScratchDir scratch_;
  const std::string src_ = scratch_ / "new.txt";
  const std::string dst_ = scratch_ / "old.txt";
  copy_test::ContextFixture fixture_;
};

TEST_F(CopyFileIntoPlaceTest, ReplacingKeepsTheOldFileUntilTheFinalRename) {
  write_file(dst_, "old");
  const Status result = copy_held(true, [&] {
    EXPECT_EQ(read_file(dst_), "old");
    const auto during = names_in(scratch_.path());
    // The source, the old file and the sibling, whose leading dot puts it first in the expected
    // order.
    ASSERT_EQ(during.size(), 3u);
    EXPECT_EQ(during[0].rfind(".old.txt.tandemix-" + std::to_string(getpid()) + "-", 0), 0u) << during[0];
    EXPECT_NE(during[0].find(".inprogress"), std::string::npos);
  });
  EXPECT_EQ(outcome(result), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

// The sibling is unlinked as soon as its copy fails, before any rename, so dst is never touched.
TEST_F(CopyFileIntoPlaceTest, AFailedReplacementKeepsTheOldFileAndLeavesNoSibling) {
  write_file(dst_, "old");
  ScopedFileCalls scoped(failing_range(EIO));
  EXPECT_EQ(outcome(copy(true)), "Input/output error (os error 5)");
  EXPECT_EQ(read_file(dst_), "old");
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(CopyFileIntoPlaceTest, AFailedOrCancelledNewFileLeavesNothing) {
  {
    ScopedFileCalls scoped(failing_range(EIO));
    EXPECT_EQ(outcome(copy(false)), "Input/output error (os error 5)");
    EXPECT_FALSE(exists_entry(dst_));
  }
  FileCalls calls = system_file_calls();
  // The first call sets the flag but still copies 10 of the 100000 bytes. The copy is therefore
  // unfinished when its loop checks for cancellation again, and it stops there.
  calls.copy_file_range = [this, real = calls.copy_file_range](int in, int out, size_t) {
    fixture_.cancel.cancel();
    return real(in, out, 10);
  };
  ScopedFileCalls scoped(calls);
  const Status cancelled = copy(false);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_TRUE(is_cancellation(cancelled.error()));
  EXPECT_FALSE(exists_entry(dst_));
}

TEST_F(CopyFileIntoPlaceTest, WithEveryTemporaryNameTakenNothingIsReplaced) {
  write_file(dst_, "old");
  const std::uint64_t next = peek_temp_sibling_counter();
  // Takes the 1000 names from next to next + 999, as many as one copy tries. Each exclusive open
  // fails with EEXIST and moves the counter on by one, so the second copy below starts at next +
  // 1000, which is free.
  for (std::uint64_t i = 0; i < 1000; ++i) write_file(temp_sibling_name(scratch_.path(), "old.txt", next + i), "");
  const Status status = copy(true);
  EXPECT_EQ(outcome(status), "keine freie temporäre Zieldatei gefunden");
  EXPECT_EQ(status.error().kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(dst_), "old");
  // The counter moved on: the next replacement finds a free name at once.
  EXPECT_EQ(outcome(copy(true)), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
}

// A file cannot be renamed over a folder: the first rename fails, the folder is removed with its
// contents, and a second rename puts the finished sibling in place.
TEST_F(CopyFileIntoPlaceTest, AFolderInTheWayIsRemovedOnceTheCopyIsComplete) {
  fs::create_directories(dst_ + "/inner");
  write_file(dst_ + "/inner/x", "x");
  EXPECT_EQ(outcome(copy(true)), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(CopyFileIntoPlaceTest, ANewFileAppearsUnderItsNameOnlyWhenComplete) {
  // Unnamed where the file system offers it: nothing shows in the folder while it is written.
  bool looked = false;
  // This half needs a scratch folder on a file system with O_TMPFILE; elsewhere the sibling would
  // be listed as well.
  Status result = copy_held(false, [&] {
    looked = true;
    EXPECT_FALSE(exists_entry(dst_));
    EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt"}));
  });
  EXPECT_TRUE(looked);
  EXPECT_EQ(outcome(result), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));

  // Elsewhere a temporary sibling of this process, renamed when complete.
  ASSERT_TRUE(fs::remove(dst_));
  looked = false;
  result = copy_held(false, [&] {
    looked = true;
    EXPECT_FALSE(exists_entry(dst_));
    const auto during = names_in(scratch_.path());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(internal_temp_pid(during[0]), static_cast<std::uint32_t>(getpid())) << during[0];
  }, Way::Named);
  EXPECT_TRUE(looked);
  EXPECT_EQ(outcome(result), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

// A network file system that offers unnamed files may drop its connection for a moment: the copy
// is retried as everywhere else, not failed.
TEST_F(CopyFileIntoPlaceTest, ATransientNetworkErrorOfANewFileIsRetried) {
  FileCalls calls = system_file_calls();
  // Shared, because the lambda is copied along with the table and all copies must count the same
  // single failure.
  auto failures = std::make_shared<int>(1);
  calls.copy_file_range = [failures, real = calls.copy_file_range](int in, int out, size_t n) -> ssize_t {
    if (*failures > 0) {
      --*failures;
      errno = ECONNRESET;
      return -1;
    }
    return real(in, out, n);
  };
  // Where unnamed files are offered, the failure is used up there and the named copy succeeds at
  // once. Elsewhere the retry loop would wait 500 ms, which this skips.
  calls.sleep = [](std::chrono::milliseconds) {};
  ScopedFileCalls scoped(calls);
  EXPECT_EQ(outcome(copy(false)), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(CopyFileIntoPlaceTest, ANameTakenDuringTheCopyKeepsWhatIsThereAndLeavesNoSibling) {
  // The name is taken while the copy is held, after the engine's look at dst. Linking or renaming
  // without replacing then fails with EEXIST instead of overwriting.
  const Status result = copy_held(false, [&] { write_file(dst_, "theirs"); });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(dst_), "theirs");
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(CopyFileIntoPlaceTest, ANameThatIsNotUtf8IsReplacedWithItsBytes) {
  const std::string bad = scratch_ / "bad\xff.txt";
  write_file(bad, "old");
  EXPECT_EQ(outcome(copy_file_into_place(fixture_.context, src_, bad, true)), "ok");
  EXPECT_EQ(read_file(bad), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"bad\xff.txt", "new.txt"}));
}

// A sibling of a name near the 255-byte limit is cut short in its name part, never in the
// marker, process id or counter, and never inside a character of a UTF-8 name.
TEST_F(CopyFileIntoPlaceTest, LongNamesAreCopiedThroughAShortenedSiblingTheProgramRecognises) {
  struct Case {
    const char* fact;
    std::string name;
  };
  // The second name is 1 + 127 * 2 = 255 bytes, with character boundaries at odd lengths only.
  // With a four-digit process id the marker takes 46 bytes and leaves 255 - 1 - 46 = 208 for the
  // name, which falls inside a character, so 207 are kept.
  const Case cases[] = {
      {"255 ASCII bytes", std::string(255, 'a')},
      {"two-byte characters", std::string(1, 'x') + [] {
         std::string s;
         for (int i = 0; i < 127; ++i) s += "\xc3\xa4";
         return s;
       }()},
      {"bytes that are not UTF-8", std::string(250, '\xc3') + "\xff.txt"},
      {"a short name stays whole", "short.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    ASSERT_LE(c.name.size(), 255u);
    // The largest counter has 20 digits, which makes the marker longest and the room for the name
    // smallest.
    const std::string temp = temp_sibling_name("", c.name, UINT64_MAX);
    EXPECT_LE(temp.size(), 255u);
    EXPECT_EQ(internal_temp_pid(temp), static_cast<std::uint32_t>(getpid()));
    // The text between the leading dot and the marker: for "short.txt" the marker is found at 10,
    // so 9 characters are taken from position 1.
    const std::string kept = temp.substr(1, temp.find(".tandemix-" + std::to_string(getpid())) - 1);
    EXPECT_EQ(c.name.rfind(kept, 0), 0u);
    if (c.name.size() < 200) {
      EXPECT_EQ(kept, c.name);
    }
    if (is_valid_utf8(c.name)) {
      EXPECT_TRUE(is_valid_utf8(kept));
    }
    const std::string dst = scratch_ / c.name;
    // The order matters: the first pass creates dst and the second replaces it, which goes through
    // the shortened sibling.
    for (const bool existed : {false, true}) {
      EXPECT_EQ(outcome(copy_file_into_place(fixture_.context, src_, dst, existed)), "ok");
      EXPECT_EQ(read_file(dst), std::string(100000, 'n'));
      EXPECT_EQ(names_in(scratch_.path()).size(), 2u);
    }
    // Leaves only the source, so that the count of two names holds for the next case.
    fs::remove(dst);
  }
}

}  // namespace
}  // namespace tandemix
