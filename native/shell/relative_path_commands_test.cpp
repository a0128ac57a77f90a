/*
 * Checks that commands refuse a relative path instead of resolving it against the process's
 * working folder. The fixture moves the process into a folder with a known file, so a command that
 * did resolve the path would find or create something there. After each refusal both folders are
 * compared with their earlier state. A link's target is the exception: it is stored as given.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/dispatch_test_util.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TX_USE_TRASH_HOME();

// The path-taking commands, called through the command table with the process's working folder
// set to a folder of their own: a relative path must be refused there, never resolved against it.
class RelativePathCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(work());
    std::ofstream(work() / "seen.txt") << "seen";
    fs::create_directory(elsewhere());
    std::ofstream(elsewhere() / "file.txt") << "file";
    // Has to be read before the next line moves the process away.
    previous_ = fs::current_path();
    fs::current_path(work());
  }
  // Runs before the fixture's members are destroyed, so the process has left the temporary folder
  // by the time `tmp_` goes.
  void TearDown() override { fs::current_path(previous_); }

  fs::path work() const { return fs::path(tmp_.path()) / "work"; }
  fs::path elsewhere() const { return fs::path(tmp_.path()) / "elsewhere"; }
  // What the folder holds, names only, recursively.
  static std::set<std::string> contents(const fs::path& folder) {
    // Names are taken relative to the folder and kept in a set, so the order in which the file
    // system lists them does not matter. File contents and permissions are not covered.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
  }
  testing_support::Answer call(const std::string& name, json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }

  test_support::TempFolder tmp_;
  fs::path previous_;
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(RelativePathCommandsTest, ARelativePathIsRefusedAndNothingIsTouched) {
  const std::string abs = elsewhere().string();
  struct Case {
    const char* fact;
    const char* command;
    json payload;
    const char* refused;  // the relative path the answer names
  };
  // Where a command takes two paths, the other one is absolute, so the answer shows which of the
  // two was refused. "seen.txt" does exist in the working folder, so its refusal cannot be
  // mistaken for a missing file. In the unpacking case the source is no archive at all: the target
  // must be refused before the source's content counts.
  const std::vector<Case> cases = {
      {"a new folder", "create_dir", {{"path", "reltest-dir"}}, "reltest-dir"},
      {"a new file", "create_file", {{"path", "reltest-file"}}, "reltest-file"},
      {"a rename's source", "rename_path", {{"oldPath", "seen.txt"}, {"newPath", abs + "/moved"}}, "seen.txt"},
      {"a rename's target", "rename_path", {{"oldPath", abs + "/file.txt"}, {"newPath", "moved"}}, "moved"},
      {"a link's own path", "create_symlink", {{"target", "/x"}, {"linkPath", "link"}}, "link"},
      {"an archive's target", "zip_create", {{"srcs", {abs + "/file.txt"}}, {"dst", "-o.zip"}}, "-o.zip"},
      {"an archive's source", "zip_create", {{"srcs", {"seen.txt"}}, {"dst", abs + "/out.zip"}}, "seen.txt"},
      {"an unpacking's target", "zip_extract", {{"src", abs + "/file.txt"}, {"dstDir", "unpacked"}}, "unpacked"},
      {"permissions", "set_permissions", {{"path", "seen.txt"}, {"mode", 0}}, "seen.txt"},
      {"the Trash", "move_to_trash", {{"paths", {"seen.txt"}}}, "seen.txt"},
      {"a delete with undo", "stage_delete_for_undo", {{"paths", {"seen.txt"}}}, "seen.txt"},
      {"a listing", "list_dir", {{"path", "."}, {"showHidden", true}}, "."},
      {"a text preview", "read_text_preview", {{"path", "seen.txt"}, {"maxBytes", 10}}, "seen.txt"},
      {"an existence test", "path_exists", {{"path", "seen.txt"}}, "seen.txt"},
  };
  const auto before = contents(work());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    const auto answer = call(c.command, c.payload);
    EXPECT_FALSE(answer.ok);
    // The answer is a key, the separator character 0x1f and the path exactly as it was sent, for
    // example "seen.txt" and not its absolute form.
    EXPECT_EQ(answer.error, std::string("err.path.notAbsolute\x1f") + c.refused);
    // Compared after each case, so a stray file is reported under the case that made it.
    EXPECT_EQ(contents(work()), before);
    EXPECT_EQ(contents(elsewhere()), std::set<std::string>{"file.txt"});
    // The name check cannot see a changed mode. Had the mode 0 of the permissions case been
    // applied, the owner's read bit would be gone.
    EXPECT_EQ(fs::status(work() / "seen.txt").permissions() & fs::perms::owner_read, fs::perms::owner_read);
  }
}

TEST_F(RelativePathCommandsTest, ALinkKeepsItsRelativeTarget) {
  const fs::path link = elsewhere() / "link";
  // Only linkPath has to be absolute. The target "../x" need not exist, and read_symlink must
  // return the same text, neither resolved nor normalised.
  const auto answer = call("create_symlink", {{"target", "../x"}, {"linkPath", link.string()}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(fs::read_symlink(link), "../x");
  EXPECT_EQ(contents(work()), std::set<std::string>{"seen.txt"});
}

}  // namespace
}  // namespace tandemix
