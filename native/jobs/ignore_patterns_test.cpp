/*
 * Checks the built-in exclusions, the pattern matcher and the loader of the ignore file. The first
 * two take text only, so their cases stand in tables of a path and the wanted answer, and a failed
 * row does not stop the rows after it. The loader reads a real file, which the fixture writes into
 * a scratch folder.
 */
#include "jobs/ignore_patterns.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using Patterns = std::vector<std::string>;

// The near misses carry the rule: "sub/.trunk/out" fails because ".trunk" must come first,
// ".trunk/sub/out" because the listed name must follow directly, and "tandemix-x-0" because a
// number is wanted where "x" stands.
TEST(IsBuiltinExcluded, HidesTheProgramsOwnWorkingEntriesOnly) {
  const std::pair<const char*, bool> cases[] = {
      {".TandemixUndo", true},
      {".TandemixUndo/batch/file", true},
      {"sub/.TandemixUndo", false},  // only at the top
      {".trunk", false},
      {".trunk/config.yaml", false},
      {".trunk/out", true},
      {".trunk/logs/x.log", true},
      {".trunk/notifications", true},
      {"sub/.trunk/out", false},
      {".trunk/sub/out", false},
      {".report.pdf.tandemix-4711-0.inprogress", true},
      {"deep/er/.report.pdf.tandemix-4711-12.inprogress", true},
      {"folder.tandemix-sftp-12-3.inprogress/inside", true},
      {".report.pdf.tandemix-x-0.inprogress", false},
      {"report.pdf", false},
  };
  for (const auto& [rel, want] : cases) EXPECT_EQ(is_builtin_excluded(rel), want) << rel;
}

TEST(MatchesIgnorePattern, FollowsTheIgnoreFileRules) {
  struct Case {
    Patterns patterns;
    const char* rel;
    bool want;
  };
  // Shared by the first eleven rows, with one pattern of each sort: a folder name, a bare name
  // with a wildcard, and a path with a slash.
  const Patterns file = {"node_modules/", "*.log", "docs/*.tmp"};
  const Case cases[] = {
      {file, "node_modules", true},
      {file, "web/app/node_modules", true},  // a folder pattern names a component at any depth
      {file, "node_modules/pkg/index.js", true},
      {file, "node_modules_old", false},
      {file, "server.log", true},
      {file, "a/b/server.log", true},
      {file, "server.log.gz", false},
      {file, "docs/a.tmp", true},
      {file, "docs/deep/er/a.tmp", true},  // "*" crosses "/" in a pattern with a "/"
      {file, "other/docs/a.tmp", false},   // such a pattern is matched against the whole path
      {file, "a.tmp", false},
      {{"build"}, "src/build/out.o", true},
      {{"build"}, "src/builder", false},
      {{"./build/"}, "build/x", true},
      {{"././build"}, "a/build", true},
      {{"!keep.log", "*.txt"}, "keep.log", false},  // negation is not supported: ignored
      {{"!keep.log"}, "!keep.log", false},
      {{"/"}, "a", false},  // nothing left of the pattern
      {{"/secret.txt"}, "secret.txt", true},  // a leading "/" ties the pattern to the root
      {{"/secret.txt"}, "sub/secret.txt", false},
      {{"/sub/secret.txt"}, "sub/secret.txt", true},
      {{"/build/"}, "build/x.o", true},
      {{"/build/"}, "src/build/x.o", false},
      {{"/*.log"}, "a.log", true},
      {{"./"}, "a", false},
      {{"a?c"}, "x/abc", true},
      {{"dir/sub"}, "dir\\sub", true},  // backslashes in the path count as "/"
      {{"Ü*"}, "Übersicht", true},
      {{"*.txt"}, "bad-\xff.txt", true},  // invalid UTF-8 is matched as replaced text
      {{}, "anything", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_ignore_pattern(c.rel, c.patterns), c.want) << c.rel << " / " << c.patterns.size();
  }
}

class LoadIgnorePatterns : public ::testing::Test {
 protected:
  // Binary mode keeps the "\r\n" and the invalid bytes as the tests spell them. The temporary
  // stream is closed at the end of the statement, so the text is on disk before the loader opens
  // the file.
  void write_ignore_file(const std::string& content) {
    std::ofstream(scratch_ / ".tandemixignore", std::ios::binary) << content;
  }
  testing::ScratchDir scratch_;
};

TEST_F(LoadIgnorePatterns, GivenPatternsComeFirstThenTheFilesLinesTrimmedWithoutComments) {
  // Of these six lines three survive. The "\r" of a Windows line end has to go with the trimming,
  // or the pattern would end in a character that no path has; the last line counts although no
  // line break follows it.
  write_ignore_file("# build output\r\nnode_modules/\r\n\r\n  *.log\t\n#*.tmp\ndocs/*.tmp");
  EXPECT_EQ(load_ignore_patterns(scratch_.path(), {" cache ", "", "# no", "*.bak"}),
            (Patterns{"cache", "*.bak", "node_modules/", "*.log", "docs/*.tmp"}));
}

TEST_F(LoadIgnorePatterns, AFileThatIsNotUtf8TextOrNoFileAddsNothing) {
  EXPECT_EQ(load_ignore_patterns(scratch_.path(), {"*.bak"}), Patterns{"*.bak"}) << "no file";
  // One bad line spoils the whole file: the valid "*.log" above it is dropped as well, while the
  // given pattern stays.
  write_ignore_file("*.log\n\xff\xfe\n");
  EXPECT_EQ(load_ignore_patterns(scratch_.path(), {"*.bak"}), Patterns{"*.bak"}) << "not UTF-8";
  std::filesystem::remove(scratch_ / ".tandemixignore");
  // The file must be removed first, as a folder cannot be made under a name that is taken.
  std::filesystem::create_directory(scratch_ / ".tandemixignore");
  EXPECT_EQ(load_ignore_patterns(scratch_.path(), {}), Patterns{}) << "a folder of that name";
}

}  // namespace
}  // namespace tandemix
