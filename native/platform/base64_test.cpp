#include "platform/base64.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// RFC 4648's test vectors, and bytes from every part of the alphabet.
TEST(Base64, EncodingFollowsTheStandardVectorsAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf\x00", 4), "+/+/AA=="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text) << text;
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
}

TEST(Base64, EveryByteValueAndLengthComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
    const std::string bytes = all.substr(256 - length);
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(base64_decode(text), bytes) << length;
  }
}

TEST(Base64, InvalidTextIsRefused) {
  const char* cases[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zh==",      // leftover bits set
      "Zm9v!",     // a character outside the alphabet
      "Zm9v\n",    // a line break that was not allowed
      "Zm9v Zm9v", // a space
      "Zm9v-_==",  // the URL-safe alphabet
      "=",
  };
  for (const char* text : cases) EXPECT_EQ(base64_decode(text), std::nullopt) << text;
}

TEST(Base64, AllowedCharactersMayStandBetweenGroups) {
  EXPECT_EQ(base64_decode("Zm9v\r\nYmFy\n", "\r\n"), "foobar");
  EXPECT_EQ(base64_decode("Zm9v\tYmFy", "\r\n"), std::nullopt);
}

}  // namespace
}  // namespace tandemix
