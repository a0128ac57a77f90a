#include "core/data_url.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// RFC 4648's test vectors, and bytes from every part of the alphabet.
TEST(DataUrl, Base64FollowsTheStandardVectorsAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf\x00", 4), "+/+/AA=="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64(bytes), text) << text;
}

TEST(DataUrl, APngBecomesOneUnbrokenDataUrl) {
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, 'x');
  const std::string url = png_data_url(png);
  EXPECT_EQ(url.rfind("data:image/png;base64,iVBORw0KGgp4eHh4", 0), 0u) << url;
  EXPECT_EQ(url.find('\n'), std::string::npos);
  EXPECT_EQ(url.size(), 22u + (png.size() + 2) / 3 * 4);
}

}  // namespace
}  // namespace tandemix
