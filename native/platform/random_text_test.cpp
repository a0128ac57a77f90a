/*
 * Checks that random_hex(16) gives 32 lowercase hex digits, two for each byte, and random_hex(0)
 * an empty string.
 */
#include "platform/random_text.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(RandomText, HexDigitsThatDifferEachTime) {
  const std::string a = random_hex(16), b = random_hex(16);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_EQ(random_hex(0), "");
}

}  // namespace
}  // namespace tandemix
