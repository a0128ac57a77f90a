/*
 * Runs a table of locale settings through preferred_language, passing the values directly so the
 * environment of the test run has no influence.
 */
#include "webview/preferred_language.h"

#include <gtest/gtest.h>

namespace tandemix::webview {
namespace {

// A null pointer stands for a variable that is not set, as getenv reports it.
struct LanguageCase {
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  const char* expected;
};

TEST(PreferredLanguage, FirstSetVariableDecidesAndBecomesATag) {
  const LanguageCase cases[] = {
      {nullptr, nullptr, "de_AT.UTF-8", "de-AT"},
      {"en_GB.UTF-8", "de_DE.UTF-8", "de_AT.UTF-8", "en-GB"},
      {"", "de_CH.ISO-8859-1", "en_US.UTF-8", "de-CH"},  // an empty value counts as unset
      {nullptr, nullptr, "sr_RS@latin", "sr-RS"},
      {nullptr, nullptr, "de", "de"},
      {nullptr, nullptr, "C.UTF-8", ""},
      {"POSIX", nullptr, "de_DE.UTF-8", ""},  // set, so it decides: no preference
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    // Unset values are printed as "-", since a null character pointer must not be streamed.
    EXPECT_EQ(preferred_language(c.lc_all, c.lc_messages, c.lang), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace tandemix::webview
