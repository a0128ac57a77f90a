/*
 * Tests the replacement of a small program file in a temporary folder, and the lookup of the
 * running executable. The fixture gives each replacement test a file with known bytes and mode.
 * Those tests finish by listing the folder, where a leftover temporary file would show up as a
 * second entry.
 */
#include "webview/updater_install.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "webview/updater_test_support.h"

namespace tandemix::webview {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(target, "old program");
    ::chmod(target.c_str(), 0751);
  }
  // Declared before target, whose initialiser uses its path.
  TempDir dir;
  std::string target = (dir.path() / "tandemix").string();
};

TEST_F(ReplaceFileTest, PutsTheNewBytesInPlaceWithTheOldMode) {
  // The length 11 (3 + 1 + 7) keeps the zero byte and what follows it; without it the string would
  // end after "new".
  std::string bytes("new\0program", 11);
  ASSERT_TRUE(replace_file_atomically(target, bytes).ok());
  EXPECT_EQ(read_file(target), bytes);
  struct stat st {};
  ::stat(target.c_str(), &st);
  // The mask 07777 includes the setuid, setgid and sticky bits, so a replacement that added one
  // would fail too.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});  // no temporary file left
}

TEST_F(ReplaceFileTest, RefusesTargetsThatAreNoProgramFile) {
  struct Case {
    std::string path;
    IoErrorKind kind;
  } cases[] = {
      {(dir.path() / "missing").string(), IoErrorKind::NotFound},
      {dir.path().string(), IoErrorKind::InvalidInput},
  };
  for (const auto& c : cases) {
    auto done = replace_file_atomically(c.path, "x");
    ASSERT_FALSE(done.ok()) << c.path;
    EXPECT_EQ(done.error().kind, c.kind) << c.path;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});
}

TEST_F(ReplaceFileTest, LeavesTheOldProgramWhenTheFolderIsNotWritable) {
  // The folder belongs to root and is read-only for others; the replacement runs as nobody.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  ::chmod(dir.path().c_str(), 0755);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The user id goes last, since without root the groups could no longer be changed. Exit code 3
    // marks a failed switch, apart from 1 for a wrong result.
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    auto done = replace_file_atomically(target, "new program");
    // _exit ends the child without returning into the test, so no fixture teardown runs on the
    // folder that the parent still inspects.
    _exit(!done.ok() && done.error().kind == IoErrorKind::PermissionDenied ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(target), "old program");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});
}

TEST(RunningExecutableTest, IsThisTestProgram) {
  auto self = running_executable_path();
  ASSERT_TRUE(self.ok()) << self.error().text();
  EXPECT_EQ(std::filesystem::path(self.value()).filename(), "tx_webview_tests");
}

}  // namespace
}  // namespace tandemix::webview
