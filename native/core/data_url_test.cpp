/*
 * Checks a PNG data URL's start, unbroken text and length.
 */
#include "core/data_url.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(DataUrl, APngBecomesOneUnbrokenDataUrl) {
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, 'x');
  const std::string url = png_data_url(png);
  EXPECT_EQ(url.rfind("data:image/png;base64,iVBORw0KGgp4eHh4", 0), 0u) << url;
  EXPECT_EQ(url.find('\n'), std::string::npos);
  // 22 prefix characters plus 144 for 108 bytes (36 groups of three).
  EXPECT_EQ(url.size(), 22u + (png.size() + 2) / 3 * 4);
}

}  // namespace
}  // namespace tandemix
