/*
 * Each test runs a table or a handful of inputs through one of the shared path, name and time
 * functions and prints the failing input, so a wrong row can be found without a debugger. Most of
 * these functions depend on their arguments alone, but tilde expansion reads HOME, and relative
 * paths depend on the working directory. Both belong to the whole process, so a test changes them
 * only for its own scope: HOME through a ScopedEnv, the directory through the fixture's set-up and
 * tear-down. Tests in this program must therefore not run on parallel threads.
 */
#include "core/path_functions.h"
#include "core/path_text.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using namespace std::string_literals;
using testing::ScopedEnv;
using testing::ScratchDir;

// Gives the expected fallback home folder for whichever account runs the tests, and "" when the
// account has no entry or no folder. The result is copied into a string because getpwuid returns
// storage that a later call may overwrite.
std::string password_database_home() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(UserHomeDir, HomeVariableFirstThenPasswordDatabase) {
  {
    // The block ends this HOME value before the fallback cases set their own.
    ScopedEnv home("HOME", "/srv/home/anna");
    EXPECT_EQ(user_home_dir(), "/srv/home/anna");
  }
  const std::string from_database = password_database_home();
  // Stops here on an account without a home folder, since the loop below would then have no real
  // folder to compare with.
  ASSERT_FALSE(from_database.empty());
  // An empty HOME and an unset one are different states of the environment, yet both must lead to
  // the database.
  for (const std::optional<std::string>& value : {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv home("HOME", value);
    EXPECT_EQ(user_home_dir(), from_database) << (value ? "empty HOME" : "HOME unset");
  }
}

TEST(ExpandTilde, OnlyALoneTildeOrTildeSlashIsTheHomeFolder) {
  ScopedEnv home("HOME", "/home/anna");
  struct Case {
    const char* text;
    const char* want;
  };
  // With "~///" every slash after the tilde is dropped and none is left at the end, while the
  // trailing slash of "~/a/b/" stays, because it follows a real component. "~user/x" is not looked
  // up as another account's home.
  const Case cases[] = {
      {"~", "/home/anna"},
      {"~/", "/home/anna"},
      {"~///", "/home/anna"},
      {"~/Documents", "/home/anna/Documents"},
      {"~//Documents", "/home/anna/Documents"},
      {"~/a/b/", "/home/anna/a/b/"},
      {"~user/x", "~user/x"},
      {"~~", "~~"},
      {"/a/~/b", "/a/~/b"},
      {"a~", "a~"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_tilde(c.text), c.want) << c.text;
}

TEST(ExpandTilde, HomeEndingInSlashIsNotDoubled) {
  ScopedEnv home("HOME", "/");
  // The joint must add no slash of its own here: "/" and "etc" give "/etc", not "//etc".
  EXPECT_EQ(expand_tilde("~/etc"), "/etc");
  EXPECT_EQ(expand_tilde("~"), "/");
}

TEST(ExpandTilde, EmptyHomeFallsBackToPasswordDatabase) {
  ScopedEnv home("HOME", "");
  EXPECT_EQ(expand_tilde("~/x"), password_database_home() + "/x");
}

// A folder reached through a symbolic link, so that canonical and written paths differ.
class NormalizeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch_ / "real/inner");
    // The link's target is relative, so it is resolved from the folder that holds the link and not
    // from the working directory.
    std::filesystem::create_directory_symlink("real", scratch_ / "link");
    std::filesystem::create_symlink(scratch_ / "nowhere/x", scratch_ / "dangling");
    // The scratch folder may itself lie behind a link, so expected results are built from its
    // canonical form and not from the path as written.
    canonical_ = std::filesystem::canonical(scratch_.path()).string();
    old_cwd_ = std::filesystem::current_path();
    // Relative cases such as "link/new" need the scratch folder as working directory. The old one
    // has to be saved before this step, or it could not be restored.
    std::filesystem::current_path(scratch_.path());
  }
  // Runs before the members are destroyed, so the process has left the scratch folder by the time
  // scratch_ goes away.
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  ScratchDir scratch_;
  std::string canonical_;
  std::filesystem::path old_cwd_;
};

TEST_F(NormalizeFixture, ResolvesTheDeepestExistingAncestorAndKeepsTheRest) {
  struct Case {
    std::string path;
    std::string want;
  };
  const std::string s = scratch_.path();
  const std::string real = canonical_ + "/real";
  // For "/link/new/a.txt" neither "a.txt" nor "new" exists, so "link" is the deepest ancestor that
  // resolves; it becomes "real" and the two names are appended. The dangling link does not resolve
  // either and is kept as a plain missing name below its canonical parent. The last two rows equal
  // their input and must still succeed as targets, because the root resolved.
  const Case cases[] = {
      {s + "/link", real},
      {s + "/link/inner", real + "/inner"},
      {s + "/link/new", real + "/new"},
      {s + "/link/new/a.txt", real + "/new/a.txt"},
      {s + "/link/new/a.txt/", real + "/new/a.txt"},
      {s + "/link/./new//a.txt", real + "/new/a.txt"},
      {s + "/link/../real/x", real + "/x"},
      {s + "/dangling", canonical_ + "/dangling"},
      {"link/new", real + "/new"},
      {"./new", canonical_ + "/new"},
      {"/", "/"},
      {"/tx-no-such-top-folder/a", "/tx-no-such-top-folder/a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_path(c.path), c.want) << c.path;
    Result<std::string> target = normalize_target_path(c.path);
    ASSERT_TRUE(target.ok()) << c.path << ": " << target.error().text();
    EXPECT_EQ(target.value(), c.want) << c.path;
  }
}

TEST_F(NormalizeFixture, UnresolvablePathsComeBackUnchangedOrFailAsTargets) {
  const std::string s = scratch_.path();
  // The first row differs from "./new" above: there "." is an ancestor that resolves, while
  // "missing/a.txt" names no existing folder at all, even though the working directory exists.
  const std::string cases[] = {
      "missing/a.txt",        // a relative name in a missing folder: no ancestor resolves
      "",                     // nothing to resolve
      s + "/missing/..",      // ends in "..", below a missing folder
      "missing/\xff.txt",     // not UTF-8
  };
  for (const std::string& path : cases) {
    EXPECT_EQ(normalize_path(path), path) << path;
    Result<std::string> target = normalize_target_path(path);
    ASSERT_FALSE(target.ok()) << path;
    EXPECT_EQ(target.error().kind, IoErrorKind::InvalidInput);
  }
  EXPECT_EQ(normalize_target_path("missing/a.txt").error().text(), "ungültiger Zielpfad: missing/a.txt");
  // The message carries the raw 0xFF byte, so the caller still sees exactly the path it passed.
  EXPECT_EQ(normalize_target_path("missing/\xff.txt").error().text(), "ungültiger Zielpfad: missing/\xff.txt");
}

TEST_F(NormalizeFixture, NulBytesAreNeverCutShort) {
  // Cut at the NUL the path would read as the existing folder.
  const std::string path = scratch_.path() + "/real\0/../../etc"s;
  // This function has no way to report an error, so it hands back all the bytes, including those
  // after the NUL; the s suffix on the literal is what keeps them in the test string.
  EXPECT_EQ(normalize_path(path), path);
  Result<std::string> target = normalize_target_path(path);
  ASSERT_FALSE(target.ok());
  EXPECT_EQ(target.error().kind, IoErrorKind::InvalidInput);
  // A NUL byte gets its own message instead of the general "ungültiger Zielpfad" one.
  EXPECT_EQ(target.error().text(), "Pfad enthält ein Nullbyte");
}

TEST(SystemTimeToUnixSecs, WholeSecondsSinceTheEpochOrZero) {
  struct Case {
    timespec time;
    std::uint64_t want;
  };
  // Nanoseconds count forward even from a negative second, so {-1, 500'000'000} is -1 + 0.5 = -0.5
  // seconds. The fraction is dropped, not rounded: 999'999'999 nanoseconds add nothing.
  const Case cases[] = {
      {{1, 900'000'000}, 1},
      {{0, 0}, 0},
      {{1'700'000'000, 999'999'999}, 1'700'000'000},
      {{-1, 500'000'000}, 0},  // half a second before the epoch
      {{-100, 0}, 0},
      {{5, 1'000'000'000}, 0},  // nanoseconds out of range
      {{5, -1}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(system_time_to_unix_secs(c.time), c.want) << c.time.tv_sec << "." << c.time.tv_nsec;
  }
}

TEST(WildcardMatch, WholeNameOnCharacters) {
  struct Case {
    const char* pattern;
    const char* name;
    bool want;
  };
  // "*ab" on "aab" needs a second try: matching "ab" at the first "a" fails on the next one, so
  // the star must take one more character. "?*?" needs at least two characters, and "*.log"
  // matches ".log" because a star may stand for nothing and a leading dot is not special.
  const Case cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "a.TXT", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*a", "aaa", true},
      {"*ab", "aab", true},
      {"a*", "a", true},
      {"**", "", true},
      {"a", "ab", false},
      {"ab", "a", false},
      {"*.tar.gz", "x.tar.gz.part", false},
      {"?.txt", "ä.txt", true},       // one character, two bytes
      {"??.txt", "ä.txt", false},
      {"*ü", "Grüße ü", true},
      {"日?本", "日x本", true},
      {"?", "😀", true},               // four bytes, one scalar value
      {"?", "\xff", true},             // a byte that is not UTF-8 is one character
      {"??", "\xff", false},
      {"*\xff", "a\xff", true},
      {"*.log", ".log", true},
      {"?*?", "ab", true},
      {"?*?", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.want) << c.pattern << " ~ " << c.name;
}

TEST(IsInternalTempName, RecognisesOnlyTheProgramsOwnNamesAndTheirProcess) {
  constexpr std::optional<std::uint32_t> kNone;
  struct Case {
    std::string name;
    std::optional<std::uint32_t> pid;
  };
  // A sibling whose name part was cut to keep the whole within 255 bytes.
  const std::string shortened = "." + std::string(200, 'n') + ".tandemix-4294967295-18446744073709551615.inprogress";
  // The marker that counts is the last one, so a sibling of a sibling yields 4711 and not the 1
  // inside its name part. The pid must fit 32 bits (4294967295 passes, 4294967296 does not) and
  // the counter 64 bits. The shortened name is 1 + 200 + 10 + 10 + 1 + 20 + 11 = 253 bytes long.
  const Case cases[] = {
      {".report.pdf.tandemix-4711-3.inprogress", 4711},
      {"data.bin.tandemix-sftp-4711-12.inprogress", 4711},
      {"report.pdf.tandemix-4711-3.inprogress", kNone},   // copy siblings are hidden
      {"a.tandemix-x-3.inprogress", kNone},
      {"..tandemix-4711-3.inprogress", kNone},            // no name before the marker
      {".b.tandemix-sftp-4711-12.inprogress", 4711},      // an upload of a hidden file
      {".tandemix-sftp-4711-12.inprogress", kNone},       // no name before the upload marker
      {".a.tandemix-x.tandemix-4711-3.inprogress", 4711},  // the marker inside the name
      {".a.tandemix-1-2.inprogress.tandemix-4711-3.inprogress", 4711},  // a sibling of a sibling
      {"a.tandemix-sftp-x.tandemix-sftp-77-3.inprogress", 77},
      {shortened, 4294967295u},
      {".a.tandemix-+4711-3.inprogress", kNone},          // the program writes plain decimals
      {".a.tandemix-4711-+3.inprogress", kNone},
      {".a.tandemix-04711-3.inprogress", kNone},
      {".a.tandemix-4711-03.inprogress", kNone},
      {".a.tandemix-4711-0.inprogress", 4711},            // the counter starts at 0
      {".a.tandemix-0-3.inprogress", kNone},              // no process has id 0
      {".a.tandemix-4294967295-3.inprogress", 4294967295u},  // the largest pid
      {".a.tandemix-4294967296-3.inprogress", kNone},     // above 32 bits
      {"a.tandemix-sftp-99999999999-1.inprogress", kNone},
      {".a.tandemix-1-18446744073709551615.inprogress", 1},
      {".a.tandemix-1-18446744073709551616.inprogress", kNone},
      {".a.tandemix-4711.inprogress", kNone},              // no counter
      {".a.tandemix-4711-.inprogress", kNone},
      {".a.tandemix--3.inprogress", kNone},
      {".a.tandemix-4711-3-1.inprogress", kNone},
      {".a.tandemix-47 11-3.inprogress", kNone},
      {".a.tandemix-4711-3.inprogress.txt", kNone},
      {".a.tandemix-4711-3.INPROGRESS", kNone},
      {std::string(".\xff\xfe.tandemix-12-3.inprogress"), 12},  // names keep their bytes
      {".inprogress", kNone},
      {"x.inprogress", kNone},
      {"report.inprogress", kNone},                       // a user's file
      {".report.inprogress", kNone},
      {"", kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal_temp_pid(c.name), c.pid) << c.name;
    // The same table drives both functions, so they cannot come to disagree on a name unnoticed.
    EXPECT_EQ(is_internal_temp_name(c.name), c.pid.has_value()) << c.name;
  }
}

TEST(ParseRfc3339Secs, SecondsOfTheInstantInUtc) {
  struct Case {
    std::optional<std::string_view> text;
    std::int64_t want;
  };
  // 0 is both the epoch and the answer for unreadable text, so acceptance shows only in rows with
  // another result. 12:00 at -02:30 is 14:30 UTC, which is 1709164800 + 52200 = 1709217000.
  // Dropping the fraction of 23:59:59.5 in 1969 gives -1, not 0, because the written second
  // counts.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T01:00:00+01:00", 0},
      {"1970-01-02T00:00:00Z", 86400},
      {"2024-13-01T00:00:00Z", 0},
      {std::nullopt, 0},
      {"2024-01-01T00:00:00Z", 1704067200},
      {"2024-02-29T12:00:00-02:30", 1709217000},
      {"2024-01-01t00:00:00z", 1704067200},
      {"2024-01-01 00:00:00Z", 1704067200},
      {"1970-01-01T00:00:01.999999999Z", 1},
      {"1969-12-31T23:59:59Z", -1},
      {"1969-12-31T23:59:59.5Z", -1},
      {"1970-01-01T00:00:60Z", 59},            // a leap second counts as the second before
      {"2023-02-29T00:00:00Z", 0},             // no such day
      {"2024-01-01T24:00:00Z", 0},
      {"2024-01-01T00:60:00Z", 0},
      {"2024-01-01T00:00:00", 0},              // no offset
      {"2024-01-01T00:00:00+0100", 0},
      {"2024-01-01T00:00:00.Z", 0},
      {"2024-01-01T00:00:00Z ", 0},
      {"2024-1-01T00:00:00Z", 0},
      {"2024-01-01", 0},
      {"", 0},
      {"gestern", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_rfc3339_secs(c.text), c.want) << (c.text ? std::string(*c.text) : "(none)");
  }
}

TEST(NamePrefix, CutsAtTheLimitButNeverInsideAUtf8Character) {
  struct Case {
    std::string name;
    std::size_t max_bytes;
    std::string expected;
  };
  // The literal is split before "b" because a hex escape would otherwise take that letter as a
  // further digit. In the ill-formed row the cut at 3 leaves a 0x80 byte behind it and still does
  // not move back.
  const Case cases[] = {
      {"short", 10, "short"},
      {"exact", 5, "exact"},
      {"abcdef", 3, "abc"},
      {"a\xC3\xA4" "b", 2, "a"},  // "ä" would be cut in two: it goes whole
      {"a\xC3\xA4" "b", 3, "a\xC3\xA4"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
      {"\xC3\xA4", 1, ""},
      {"a\xFF\x80\x80z", 3, "a\xFF\x80"},  // not UTF-8: cut at the byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " / " + std::to_string(c.max_bytes));
    EXPECT_EQ(name_prefix(c.name, c.max_bytes), c.expected);
  }
}

}  // namespace
}  // namespace tandemix
