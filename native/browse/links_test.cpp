/*
 * Tests both functions through the text they return, where nothing means success. The symlink test
 * reads links back from the disk. The alias tests replace osascript with a fake program that
 * records its arguments and can be told to fail, so no Finder is needed. The last test installs no
 * override and expects the answer of a system without osascript.
 */
#include "browse/links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/program_paths.h"
#include "../../tests/fakes/fake_program.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(CreateSymlink, KeepsTheTargetTextAndRefusesAnyEntry) {
  fakes::TempFolder tmp;
  EXPECT_EQ(create_symlink("../x", tmp / "rel"), std::nullopt);
  EXPECT_EQ(fs::read_symlink(tmp / "rel"), "../x");
  EXPECT_EQ(create_symlink(tmp / "missing", tmp / "dangling"), std::nullopt);
  // The link above dangles, yet it counts as an entry: the second target is refused and the first
  // one stays in place.
  EXPECT_EQ(create_symlink(tmp / "other", tmp / "dangling"), "err.exists\x1f" + tmp / "dangling");
  EXPECT_EQ(fs::read_symlink(tmp / "dangling"), tmp / "missing");
  // With the parent missing, the check for an entry finds nothing, so this text comes from
  // symlink() itself.
  EXPECT_EQ(create_symlink("x", tmp / "no/such/folder"),
            tmp / "no/such/folder" + ": No such file or directory (os error 2)");
}

// The order of the members matters: the fake is created inside tmp_, and the override needs the
// fake's path.
class FinderAliasTest : public ::testing::Test {
 protected:
  fakes::TempFolder tmp_;
  fakes::FakeProgram osascript_{tmp_.path(), "osascript", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/osascript"};
  ScopedProgramOverride use_{Program::Osascript, osascript_.path()};
};

TEST_F(FinderAliasTest, TheScriptHasSixLinesWithQuotesAndBackslashesEscaped) {
  fs::create_directory(tmp_ / "in");
  EXPECT_EQ(create_finder_alias("/a/t\"x\\y", tmp_ / "in/n\"a\\me"), std::nullopt);
  ASSERT_EQ(osascript_.calls().size(), 1u);
  // The expected text is escaped twice, once for C++ and once for AppleScript: the target t"x\y
  // stands in the script as t\"x\\y.
  EXPECT_EQ(osascript_.calls()[0].args,
            (Args{"-e",
                  "tell application \"Finder\"\n"
                  "set theTarget to POSIX file \"/a/t\\\"x\\\\y\" as alias\n"
                  "set theFolder to POSIX file \"" + tmp_ / "in" + "\" as alias\n"
                  "set newAlias to make new alias file at theFolder to theTarget\n"
                  "set name of newAlias to \"n\\\"a\\\\me\"\n"
                  "end tell"}));
}

TEST_F(FinderAliasTest, RefusalsComeBeforeTheScriptRuns) {
  // An empty link path has no last component to split off. "/" and the temporary folder exist, so
  // they are refused before the split. A lone \xE9 is not valid UTF-8.
  const struct {
    std::string target, link, answer;
  } cases[] = {
      {"/t", tmp_ / "line\nfeed", "err.path.invalidChar"},
      {"/t\r", tmp_ / "name", "err.path.invalidChar"},
      {"/t", "", "Ungültiges Ziel"},
      {"/t", "/", "err.exists\x1f/"},
      {"/t", tmp_.path(), "err.exists\x1f" + tmp_.path()},
      {"/t", tmp_ / "d\xE9", "Ungültiger Name"},
  };
  for (const auto& c : cases) EXPECT_EQ(create_finder_alias(c.target, c.link), c.answer) << c.link;
  // Checked after all the cases: none of them reached the child process.
  EXPECT_TRUE(osascript_.calls().empty());
}

TEST_F(FinderAliasTest, AFailingScriptAnswersItsTrimmedErrorOutput) {
  osascript_.set_status(1);
  // The spaces in front and the line feed at the end are trimmed away; the text between them, with
  // its non-ASCII apostrophe, must come through unchanged.
  osascript_.set_error("  Finder got an error: Can’t get alias.\n");
  EXPECT_EQ(create_finder_alias("/t", tmp_ / "a"), "Alias-Erstellung fehlgeschlagen: Finder got an error: Can’t get alias.");
}

TEST(FinderAlias, WhereTheSystemHasNoOsascriptTheAnswerSaysSo) {
  fakes::TempFolder tmp;
  EXPECT_EQ(create_finder_alias("/t", tmp / "a"), "osascript: osascript ist auf diesem System nicht verfügbar");
}

}  // namespace
}  // namespace tandemix
