/*
 * Drives SemVer from literal version texts: accepted ones must come back unchanged, refused ones
 * must give an error that quotes them, and a sorted chain must compare in order. The tests build
 * their own values and share no state, so their order does not matter.
 */
#include "config/semver.h"

#include <gtest/gtest.h>

namespace tandemix::config {
namespace {

TEST(SemVerTest, ParsesValidVersionsAndWritesThemBackUnchanged) {
  // The last entry holds the largest 64-bit number; the list of refused texts has the same number
  // plus one. A lone 0, as in "0.3.7", is no leading zero.
  for (const char* text : {"0.5.18", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92",
                           "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85", "18446744073709551615.0.0"}) {
    auto v = SemVer::parse(text);
    ASSERT_TRUE(v.ok()) << text;
    EXPECT_EQ(v.value().to_string(), text);
  }
}

TEST(SemVerTest, KeepsTheFieldsApart) {
  auto v = SemVer::parse("0.5.18-rc.2+linux");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v.value().major, 0u);
  EXPECT_EQ(v.value().minor, 5u);
  EXPECT_EQ(v.value().patch, 18u);
  EXPECT_EQ(v.value().pre, (std::vector<std::string>{"rc", "2"}));
  EXPECT_EQ(v.value().build, "linux");
}

TEST(SemVerTest, RejectsMalformedTextWithAMessageNamingIt) {
  // "-1.2.3" fails because its first hyphen leaves an empty core, and "1.2.3-" because its one
  // identifier is empty.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.03", "1.2.3-",
                           "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "-1.2.3",
                           "18446744073709551616.0.0", "1.2.x"}) {
    auto v = SemVer::parse(text);
    ASSERT_FALSE(v.ok()) << text;
    EXPECT_EQ(v.error().kind, IoErrorKind::InvalidInput);
    EXPECT_EQ(v.error().text(), std::string("invalid version \"") + text + "\"");
  }
}

TEST(SemVerTest, OrdersByPrecedence) {
  // Each entry is strictly lower than the next one.
  const char* chain[] = {"0.5.9",        "0.5.18-alpha",      "0.5.18-alpha.1", "0.5.18-alpha.beta",
                         "0.5.18-beta",  "0.5.18-beta.2",     "0.5.18-beta.11", "0.5.18-rc.1",
                         "0.5.18",       "0.5.19",            "0.10.0",         "1.0.0",
                         "2.0.0",        "10.0.0"};
  // Only neighbours are compared, both ways round, so a new entry must go at its exact place in
  // the chain.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    auto a = SemVer::parse(chain[i]).value();
    auto b = SemVer::parse(chain[i + 1]).value();
    EXPECT_LT(a, b) << chain[i] << " < " << chain[i + 1];
    EXPECT_GT(b, a) << chain[i + 1] << " > " << chain[i];
  }
}

TEST(SemVerTest, IgnoresBuildMetadataWhenComparing) {
  EXPECT_EQ(SemVer::parse("1.2.3+a").value(), SemVer::parse("1.2.3+b").value());
  EXPECT_EQ(SemVer::parse("1.2.3").value(), SemVer::parse("1.2.3+b").value());
}

}  // namespace
}  // namespace tandemix::config
