/*
 * Pins the exact bytes of the error strings the core hands out: keys and markers with their
 * arguments, system errors with their numbers, and texts in which a secret is masked. The string
 * tests run tables of inputs through one function and compare whole results, while the IoError
 * tests build an error and read back its kind, code and texts. One test changes process-wide
 * state, the C locale and LOCPATH, and may start localedef as a child process to get a German
 * locale.
 */
#include "core/error_text.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

using namespace std::string_literals;

TEST(KeyText, ArgumentsFollowUnitSeparatorsWithNothingAfterTheLast) {
  struct Case {
    const char* fact;
    std::string got;
    std::string want;
  };
  const std::string path = "/Users/a b/Neuer Ordner";
  // Literals are split after \x1f wherever a hex digit follows: "\x1fa" would be read as one
  // escape with the value 0x1fa. Before "/" or "-" no split is needed.
  const Case cases[] = {
      {"exists names the path", key_text(kKeyExists, {path}), "err.exists\x1f/Users/a b/Neuer Ordner"s},
      {"no arguments, no separator", key_text(kKeyPathInvalidChar), "err.path.invalidChar"s},
      {"numbers in decimal, in order", key_text("err.remote.x", {"a", 42, std::uint64_t{18446744073709551615u}, -3}),
       "err.remote.x\x1f" "a\x1f" "42\x1f" "18446744073709551615\x1f-3"s},
      {"an empty argument still counts", key_text(kKeyPathForbidden, {""}), "err.path.forbidden\x1f"s},
      {"a path with separators and colons stays as it is", key_text(kKeyExists, {"/a: b/\x1f"}),
       "err.exists\x1f/a: b/\x1f"s},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.fact;
  EXPECT_EQ(key_text(kKeyPathInvalidChar).find('\x1f'), std::string::npos);
}

TEST(MarkerText, EachMarkerIsExactlyItsWordThenOneDetail) {
  struct Case {
    Marker marker;
    std::string detail;
    std::string want;
  };
  // Two layouts: the first three markers join word and detail with \x1f, the last two with ": ".
  // The detail "a: b" shows that only the first ": " ends the word.
  const Case cases[] = {
      {Marker::TimeMachineProtected, "/Volumes/B/x", "TIMEMACHINE_PROTECTED\x1f/Volumes/B/x"s},
      {Marker::NetworkBusy, "/net/a", "NETWORK_BUSY\x1f/net/a"s},
      {Marker::UndoUnavailable, "Invalid cross-device link (os error 18)",
       "UNDO_UNAVAILABLE\x1fInvalid cross-device link (os error 18)"s},
      {Marker::NeedsAdmin, "a: b", "NEEDS_ADMIN: a: b"s},
      {Marker::NetworkDeleteDirect, "/net/b", "NETWORK_DELETE_DIRECT: /net/b"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marker_text(c.marker, c.detail), c.want);
    // rfind with position 0 can match at the start alone, so this is a prefix test; it ties
    // marker_prefix to the same table as marker_text.
    EXPECT_EQ(c.want.rfind(marker_prefix(c.marker), 0), 0u);
  }
}

TEST(OsErrorText, SystemDescriptionThenNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(ENOTEMPTY), "Directory not empty (os error 39)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  // A number the system has no description for still yields a text, so the number shows up twice.
  EXPECT_EQ(os_error_text(4711), "Unknown error 4711 (os error 4711)");
}

// Makes a German locale available to setlocale: the installed one, else one compiled into a
// private folder named by LOCPATH. Returns false when neither works.
bool select_german_locale(const std::filesystem::path& scratch) {
  // On success German stays active for the whole process, so the caller must switch back. A failed
  // setlocale changes nothing.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
  // The output folder must carry the locale's own name, because setlocale looks for that name
  // inside LOCPATH.
  const std::string out = (scratch / "de_DE.UTF-8").string();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), static_cast<char*>(nullptr));
    // Reached only when localedef could not be started. _exit keeps the child from running the
    // parent's exit handlers, and 127 is above the limit accepted below.
    _exit(127);
  }
  int status = 0;
  // localedef exits with 1 when it gave warnings but still wrote its output, so 0 and 1 both pass.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return false;
  setenv("LOCPATH", scratch.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(OsErrorText, StaysEnglishUnderAGermanLocale) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("tx-locale-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const bool german = select_german_locale(scratch);
  const std::string translated = strerror(ENOENT);
  const std::string text = os_error_text(ENOENT);
  const std::string not_empty = os_error_text(ENOTEMPTY);
  // Restored before the first assertion, since a failing ASSERT leaves the test at once and later
  // tests would then run in German.
  std::setlocale(LC_ALL, before.c_str());
  unsetenv("LOCPATH");
  std::filesystem::remove_all(scratch);

  ASSERT_TRUE(german) << "no German locale could be made (localedef, package locales)";
  // Proves the locale took effect: the system's own text is German now.
  EXPECT_NE(translated, "No such file or directory");
  EXPECT_EQ(text, "No such file or directory (os error 2)");
  EXPECT_EQ(not_empty, "Directory not empty (os error 39)");
}

TEST(IoErrorKinds, FollowTheErrorNumber) {
  struct Case {
    int err;
    IoErrorKind kind;
  };
  // EACCES and EPERM share one kind; ENOTEMPTY and EBUSY have none of their own and fall to Other.
  const Case cases[] = {
      {ENOENT, IoErrorKind::NotFound},         {EEXIST, IoErrorKind::AlreadyExists},
      {EACCES, IoErrorKind::PermissionDenied}, {EPERM, IoErrorKind::PermissionDenied},
      {EINTR, IoErrorKind::Interrupted},       {EINVAL, IoErrorKind::InvalidInput},
      {ENOTEMPTY, IoErrorKind::Other},         {EBUSY, IoErrorKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(IoError::from_errno(c.err).kind, c.kind) << c.err;
}

TEST(IoErrorTexts, OwnMessageOrSystemTextWithOptionalPath) {
  const IoError from_system = IoError::from_errno(ENOENT, "/tmp/x");
  EXPECT_EQ(from_system.text(), "No such file or directory (os error 2)");
  EXPECT_EQ(from_system.text_with_path(), "/tmp/x: No such file or directory (os error 2)");
  const IoError own = IoError::own(IoErrorKind::InvalidInput, "Pfad enthält ein Nullbyte");
  // Code 0 marks an error that did not come from a system call.
  EXPECT_EQ(own.code, 0);
  EXPECT_EQ(own.text(), "Pfad enthält ein Nullbyte");
  EXPECT_EQ(own.text_with_path(), "Pfad enthält ein Nullbyte");
  EXPECT_EQ(path_error_text("/a/b", from_system), "/a/b: No such file or directory (os error 2)");
  EXPECT_EQ(path_error_text("/a: b", "kaputt"), "/a: b: kaputt");
}

// The path keeps its bytes (the JSON writer escapes what is not UTF-8); a NUL would end the
// text early wherever it is read as a C string, so it shows as U+2400.
TEST(IoErrorTexts, APathKeepsItsBytesButNeverARawNul) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain literal would end at "a" when converted to
  // a string.
  EXPECT_EQ(path_error_text("/d\xE9/a\0b"s, "kaputt"), "/d\xE9/a\u2400b: kaputt");
  EXPECT_EQ(IoError::from_errno(ENOENT, "/x\0\xFF"s).text_with_path(),
            "/x\u2400\xFF: No such file or directory (os error 2)");
}

TEST(MaskSecret, EveryOccurrenceIsMasked) {
  struct Case {
    const char* text;
    const char* secret;
    std::string want;
  };
  const Case cases[] = {
      {"login pw=s3cr3t failed for s3cr3t", "s3cr3t", "login pw=[geschützt] failed for [geschützt]"},
      {"s3cr3ts3cr3t", "s3cr3t", "[geschützt][geschützt]"},
      {"nothing here", "s3cr3t", "nothing here"},
      {"an empty secret masks nothing", "", "an empty secret masks nothing"},
      {"Passwort „pässwört“", "pässwört", "Passwort „[geschützt]“"},
      {"", "x", ""},
  };
  for (const Case& c : cases) {
    const std::string masked = mask_secret(c.text, c.secret);
    EXPECT_EQ(masked, c.want) << c.text;
    // An empty secret is found at position 0 of every text, so the check would fail for it.
    if (*c.secret) {
      EXPECT_EQ(masked.find(c.secret), std::string::npos) << c.text;
    }
  }
}

}  // namespace
}  // namespace tandemix
