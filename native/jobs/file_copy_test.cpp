#include "jobs/file_copy.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "jobs/copy_errors.h"
#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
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
  void SetUp() override { write_file(src_, std::string(100000, 'n')); }
  Status copy(bool existed) { return copy_file_into_place(fixture_.context, src_, dst_, existed); }
  // The local copy with copy_file_range answering `err` every time.
  static FileCalls failing_range(int err) {
    FileCalls calls = system_file_calls();
    calls.copy_file_range = [err](int, int, size_t) -> ssize_t {
      errno = err;
      return -1;
    };
    return calls;
  }

  testing::ScratchDir scratch_;
  const std::string src_ = scratch_ / "new.txt";
  const std::string dst_ = scratch_ / "old.txt";
  copy_test::ContextFixture fixture_;
};

TEST_F(CopyFileIntoPlaceTest, ReplacingKeepsTheOldFileUntilTheFinalRename) {
  write_file(dst_, "old");
  copy_test::Hold hold;
  ScopedFileCalls scoped(copy_test::calls_held_after(hold, 4096));
  Status result = ok_status();
  std::thread copier([&] { result = copy(true); });
  ASSERT_TRUE(hold.wait_arrived());
  EXPECT_EQ(read_file(dst_), "old");
  const auto during = names_in(scratch_.path());
  ASSERT_EQ(during.size(), 3u);
  EXPECT_EQ(during[0].rfind(".old.txt.tandemix-" + std::to_string(getpid()) + "-", 0), 0u) << during[0];
  EXPECT_NE(during[0].find(".inprogress"), std::string::npos);
  hold.release();
  copier.join();
  EXPECT_EQ(outcome(result), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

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
  for (std::uint64_t i = 0; i < 1000; ++i) write_file(temp_sibling_name(scratch_.path(), "old.txt", next + i), "");
  const Status status = copy(true);
  EXPECT_EQ(outcome(status), "keine freie temporäre Zieldatei gefunden");
  EXPECT_EQ(status.error().kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(dst_), "old");
  // The counter moved on: the next replacement finds a free name at once.
  EXPECT_EQ(outcome(copy(true)), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
}

TEST_F(CopyFileIntoPlaceTest, AFolderInTheWayIsRemovedOnceTheCopyIsComplete) {
  fs::create_directories(dst_ + "/inner");
  write_file(dst_ + "/inner/x", "x");
  EXPECT_EQ(outcome(copy(true)), "ok");
  EXPECT_EQ(read_file(dst_), std::string(100000, 'n'));
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(CopyFileIntoPlaceTest, AReplacedNameThatIsNotUtf8IsRefused) {
  const std::string bad = scratch_ / "bad\xff.txt";
  write_file(bad, "old");
  const Status status = copy_file_into_place(fixture_.context, src_, bad, true);
  EXPECT_EQ(outcome(status), "ungültiger Zieldateiname: " + bad);
  EXPECT_EQ(status.error().kind, IoErrorKind::InvalidInput);
  EXPECT_EQ(read_file(bad), "old");
}

}  // namespace
}  // namespace tandemix
