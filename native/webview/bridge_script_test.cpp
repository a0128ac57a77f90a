/*
 * Checks that invocation keys are well formed, do not repeat and match only exactly, and that key
 * and label are quoted into the script.
 */
#include "webview/bridge_script.h"

#include <gtest/gtest.h>

#include <set>

namespace tandemix::webview {
namespace {

TEST(InvocationKey, IsSixteenRandomBytesInHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string key = new_invocation_key();
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    seen.insert(key);
  }
  // With 128 random bits a key, a repeat among fifty means a broken source, not chance.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(InvocationKey, OnlyTheExactKeyMatches) {
  const std::string key = "00112233445566778899aabbccddeeff";
  EXPECT_TRUE(invocation_key_matches(key, key));
  // Same length with only the last digit changed, so the byte comparison must refuse it; the next
  // three differ in length.
  EXPECT_FALSE(invocation_key_matches("00112233445566778899aabbccddeefe", key));
  EXPECT_FALSE(invocation_key_matches(key.substr(0, 31), key));
  EXPECT_FALSE(invocation_key_matches(key + "0", key));
  EXPECT_FALSE(invocation_key_matches("", key));
  EXPECT_FALSE(invocation_key_matches("", ""));  // no key configured never matches
}

TEST(BridgeScript, LabelAndKeyEnterAsStringLiterals) {
  std::string script = bridge_script("abc", "win-\"1\"</script>");
  EXPECT_NE(script.find(R"(const key = "abc";)"), std::string::npos);
  // The label's quotes gain backslashes, while the closing tag passes through unchanged.
  EXPECT_NE(script.find(R"(const label = "win-\"1\"</script>";)"), std::string::npos);
}

}  // namespace
}  // namespace tandemix::webview
