/*
 * Calls the browse commands by name with JSON payloads and checks the answers and exact error
 * texts. A scratch folder serves as HOME, so "~" leads into it and the tests can predict every
 * expanded path. The second fixture adds names that are not UTF-8 and follows them from listing to
 * text, back to bytes and into further commands. The last tests replace system programs with paths
 * that do not exist, to show what happens when they cannot run.
 */
#include "browse/browse_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "browse/watcher_manager.h"
#include "platform/json_write.h"
#include "platform/program_paths.h"
#include "platform/text.h"
#include "core/dispatch_test_util.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// The six commands through the real command table, as the page calls them.
class BrowseCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { state_.manage(std::make_shared<WatcherManager>()); }
  // Ends the watch a test may have left on "left". Tests that never watched are unaffected, since
  // an unknown pane answers null.
  void TearDown() override { call("unwatch_pane", {{"paneId", "left"}}); }
  testing_support::Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  // Members are built in this order: root_ reads scratch_, and home_ reads root_. Moving one up
  // would use a member before it exists.
  testing::ScratchDir scratch_;
  const std::string root_ = scratch_.path();
  testing::ScopedEnv home_{"HOME", root_};
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(BrowseCommandsTest, ListDirAnswersTheListingOfTheExpandedPath) {
  fs::create_directory(root_ + "/docs");
  const auto empty = call("list_dir", {{"path", "~/docs"}, {"showHidden", false}});
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_EQ(empty.value, nlohmann::json::parse(R"({"entries":[],"skipped":0})"));

  const auto home = call("list_dir", {{"path", "~"}, {"showHidden", false}});
  ASSERT_TRUE(home.ok) << home.error;
  ASSERT_EQ(home.value["entries"].size(), 1u);
  // The entry carries the expanded path, not the "~" the page sent.
  EXPECT_EQ(home.value["entries"][0]["path"], root_ + "/docs");

  // The temporary stream closes at the end of the statement, so the five bytes are on disk before
  // the listing reads the size.
  std::ofstream(root_ + "/docs/a.md") << "hello";
  const auto one = call("list_dir", {{"path", "~/docs"}, {"showHidden", true}});
  ASSERT_TRUE(one.ok) << one.error;
  ASSERT_EQ(one.value["entries"].size(), 1u);
  const nlohmann::json& e = one.value["entries"][0];
  EXPECT_EQ(e["path"], root_ + "/docs/a.md");
  EXPECT_EQ(e["kind"], "Textdokument");
  EXPECT_EQ(e["size"], 5);
  // Fixes the number of fields per entry, so adding or dropping one fails here.
  EXPECT_EQ(e.size(), 13u);
}

TEST_F(BrowseCommandsTest, ListDirErrorsNameTheExpandedPath) {
  // A regular file, so listing it fails as "not a directory" (20) and not as "missing" (2).
  std::ofstream(root_ + "/file") << "x";
  const std::pair<std::string, std::string> cases[] = {
      {"~/missing", root_ + "/missing: No such file or directory (os error 2)"},
      {"~/file", root_ + "/file: Not a directory (os error 20)"},
  };
  for (const auto& [path, text] : cases) {
    const auto answer = call("list_dir", {{"path", path}, {"showHidden", false}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, text);
  }
}

TEST_F(BrowseCommandsTest, PathQuestionsAnswerWithoutFailing) {
  EXPECT_EQ(call("path_exists", {{"path", "~"}}).value, true);
  EXPECT_EQ(call("path_exists", {{"path", "~/nope"}}).value, false);
  // The home folder has no navigation root of its own to report, and null is a normal answer here.
  EXPECT_EQ(call("navigation_root", {{"path", "~"}}).value, nullptr);
  EXPECT_EQ(call("home_dir", nlohmann::json::object()).value, root_);
}

TEST_F(BrowseCommandsTest, WatchAndUnwatchAnswerNullOrTheFolderError) {
  std::ofstream(root_ + "/file") << "x";
  const auto ok = call("watch_path", {{"paneId", "left"}, {"path", "~"}});
  EXPECT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.value, nullptr);
  const auto bad = call("watch_path", {{"paneId", "left"}, {"path", "~/file"}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "Pfad ist kein Verzeichnis: " + root_ + "/file");
  // Ending a watch that was never begun succeeds, so a caller need not track whether one exists.
  const auto unknown = call("unwatch_pane", {{"paneId", "nobody"}});
  EXPECT_TRUE(unknown.ok);
  EXPECT_EQ(unknown.value, nullptr);
}

// Folders d\xE9 (Latin-1) and d\xEF\xBF\xBD (a real U+FFFD), files x\xFF, x\xFE and x\xEF\xBF\xBD:
// replaced by U+FFFD they would share names and paths. The page gets each as its own text, and
// that text, sent back, names the same file again.
class NamesNotUtf8Test : public BrowseCommandsTest {
 protected:
  // The base SetUp has to be called by name, as this override replaces it. The folders come before
  // the files because a stream does not create its parent.
  void SetUp() override {
    BrowseCommandsTest::SetUp();
    fs::create_directories(dir_ + "/d\xE9");
    fs::create_directories(dir_ + "/d\xEF\xBF\xBD");
    std::ofstream(dir_ + "/d\xE9/a") << "a";
    std::ofstream(dir_ + "/d\xEF\xBF\xBD/b") << "b";
    for (const char* name : {"x\xFF", "x\xFE", "x\xEF\xBF\xBD"}) std::ofstream(dir_ + "/" + name) << "x";
  }
  // The page's listing of the folder whose text form is `path`: name -> path, both as texts.
  std::map<std::string, std::string> listing(const std::string& path) {
    const auto answer = call("list_dir", {{"path", path}, {"showHidden", true}});
    EXPECT_TRUE(answer.ok) << answer.error;
    std::map<std::string, std::string> out;
    // Keyed by name text: two files given the same text would collapse into one entry, and the
    // count of the caller would come out too small.
    for (const auto& e : answer.value["entries"]) out[e["name"]] = e["path"];
    return out;
  }
  // Base members are built before this one, so root_ is ready here.
  const std::string dir_ = root_ + "/r";
};

TEST_F(NamesNotUtf8Test, EachNameListsAndOpensAsItsOwnFile) {
  const auto entries = listing(dir_);
  // Two folders and three files.
  ASSERT_EQ(entries.size(), 5u);
  std::set<std::string> paths;
  for (const auto& [name, path] : entries) {
    SCOPED_TRACE(name);
    const auto bytes = text_to_bytes(name);
    ASSERT_TRUE(bytes.has_value());
    // Name and path are turned back separately and must agree on the same bytes; a path built from
    // a replaced name would fail here.
    EXPECT_EQ(text_to_bytes(path), dir_ + "/" + *bytes);
    EXPECT_TRUE(fs::exists(dir_ + "/" + *bytes));
    EXPECT_EQ(call("path_exists", {{"path", path}}).value, true);
    paths.insert(path);
  }
  // Five different paths, so no two entries lead to the same file.
  EXPECT_EQ(paths.size(), 5u);

  // The file inside tells which folder was really opened: "a" lies in the Latin-1 one, "b" in the
  // one with the real U+FFFD.
  const std::pair<std::string, std::string> folders[] = {{"d\xE9", "a"}, {"d\xEF\xBF\xBD", "b"}};
  for (const auto& [folder, inner] : folders) {
    SCOPED_TRACE(folder);
    const auto it = entries.find(bytes_to_text(folder));
    ASSERT_NE(it, entries.end());
    const auto content = listing(it->second);
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(content.begin()->first, inner);
    EXPECT_EQ(content.begin()->second, it->second + "/" + inner);
  }
}

TEST_F(NamesNotUtf8Test, PathAnswersAndErrorsKeepTheBytes) {
  // Overrides the fixture's HOME for this test, so that "~" itself expands to a path that is not
  // UTF-8.
  testing::ScopedEnv home("HOME", dir_ + "/d\xE9");
  EXPECT_EQ(call("home_dir", nlohmann::json::object()).value, bytes_to_text(dir_ + "/d\xE9"));
  EXPECT_EQ(listing("~").begin()->first, "a");

  const auto missing = call("list_dir", {{"path", bytes_to_text(dir_ + "/gone\xE9")}, {"showHidden", true}});
  EXPECT_FALSE(missing.ok);
  // Inside the program the error keeps the raw byte; the escape appears only when it is written as
  // JSON.
  EXPECT_EQ(missing.error, dir_ + "/gone\xE9: No such file or directory (os error 2)");
  // The byte 0xE9 is written as the lone surrogate 0xDC00 + 0xE9 = 0xDCE9, which no valid UTF-8
  // name can produce.
  EXPECT_NE(json_text(nlohmann::json(missing.error)).find("/gone\\udce9: No such"), std::string::npos);

  // The NUL is appended as a counted string, because a literal "\0" would convert to an empty one.
  // The error shows it as the visible sign U+2400.
  const auto nul = call("path_exists", {{"path", bytes_to_text(dir_ + "/x\xFF") + std::string(1, '\0')}});
  EXPECT_FALSE(nul.ok);
  EXPECT_EQ(nul.error, dir_ + "/x\xFF\u2400: Pfad enthält ein Nullbyte");
}

TEST_F(BrowseCommandsTest, PathIsNetworkAnswersFalseForLocalFoldersAndWhenTheMountTableFails) {
  fs::create_directory(root_ + "/docs");
  // "~/docs/not-yet" does not exist, yet it gets an answer and not an error.
  for (const char* path : {"~/docs", "~/docs/not-yet", "/"}) {
    const auto answer = call("path_is_network", {{"path", path}});
    ASSERT_TRUE(answer.ok) << path << ": " << answer.error;
    EXPECT_EQ(answer.value, false) << path;
  }
  // With the mount program out of reach the question still succeeds and falls back to false.
  ScopedProgramOverride no_mount(Program::Mount, root_ + "/no-such-mount");
  const auto answer = call("path_is_network", {{"path", "~/docs"}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, false);
}

TEST_F(BrowseCommandsTest, ForceDeleteAdminRunsNothingForNoPathsAndRefusesBeforeRunning) {
  // Keeps the test from ever starting the real pkexec. It also makes the empty list telling:
  // success means no program was needed.
  ScopedProgramOverride no_runner(Program::Pkexec, root_ + "/no-such-pkexec");
  const auto empty = call("force_delete_admin", {{"paths", nlohmann::json::array()}});
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_TRUE(empty.value.is_null());
  const auto root = call("force_delete_admin", {{"paths", {"/"}}});
  EXPECT_FALSE(root.ok);
  // The refusal names the forbidden path and not a program that failed to start, so the check
  // comes before the run. The byte 0x1F separates the error key from its argument.
  EXPECT_EQ(root.error, "err.path.forbidden\x1f/");
}

}  // namespace
}  // namespace tandemix
