/*
 * Checks the escaping against exact strings, then the error mapping against real child processes,
 * one that cannot start and one that ends with a failure status.
 */
#include "browse/applescript_text.h"

#include <string>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

using namespace std::string_literals;

TEST(EscapeAppleScriptString, BackslashesThenQuotesAreEscaped) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a\"b", "a\\\"b"},
      {"\\", "\\\\"},
      {"\\\"", "\\\\\\\""},  // the quote's new backslash is not doubled again
      {"", ""},
      {"Ordner „Neu“\tmit Tab", "Ordner „Neu“\tmit Tab"},
      {"\" & do shell script \"rm -rf ~\" & \"", "\\\" & do shell script \\\"rm -rf ~\\\" & \\\""},
  };
  for (const Case& c : cases) {
    Result<std::string> escaped = escape_applescript_string(c.text);
    ASSERT_TRUE(escaped.ok()) << c.text;
    EXPECT_EQ(escaped.value(), c.want) << c.text;
  }
}

TEST(EscapeAppleScriptString, LineBreaksAndNulAreRefused) {
  // The s suffix keeps the full length of "a\0b"; as a plain literal it would stop at the NUL and
  // hold only "a".
  for (const std::string& text : {"a\nb"s, "a\rb"s, "a\0b"s, "\n"s}) {
    Result<std::string> escaped = escape_applescript_string(text);
    ASSERT_FALSE(escaped.ok());
    EXPECT_EQ(escaped.error().kind, IoErrorKind::InvalidInput);
    EXPECT_EQ(escaped.error().text(), "err.path.invalidChar");
  }
}

TEST(MapOsascriptSpawnError, StartFailureBecomesOsascriptText) {
  ChildRequest request;
  request.program = "/nonexistent/tx-no-such-program";
  Result<ChildOutcome> mapped = map_osascript_spawn_error(run_child(request));
  ASSERT_FALSE(mapped.ok());
  EXPECT_EQ(mapped.error().text(), "osascript: No such file or directory (os error 2)");
  // The mapping changes the text but keeps the kind, so callers can still tell a missing program
  // from other errors.
  EXPECT_EQ(mapped.error().kind, IoErrorKind::NotFound);
}

TEST(MapOsascriptSpawnError, AFinishedRunPassesUnchangedWhateverItsStatus) {
  ChildRequest request;
  request.program = "/bin/sh";
  // Output on both streams and status 3 together show that a failed run is not taken for a failed
  // start.
  request.args = {"-c", "printf 'out\\n'; printf 'Fehler 1\\n' >&2; exit 3"};
  Result<ChildOutcome> mapped = map_osascript_spawn_error(run_child(request));
  ASSERT_TRUE(mapped.ok()) << mapped.error().text();
  EXPECT_EQ(mapped.value().end, ChildEnd::Exited);
  EXPECT_EQ(mapped.value().code, 3);
  EXPECT_EQ(mapped.value().out, "out\n");
  EXPECT_EQ(mapped.value().err, "Fehler 1\n");
}

}  // namespace
}  // namespace tandemix
