#include "platform/text.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(LossyUtf8, ValidTextStaysAndEachIllFormedSequenceBecomesOneReplacement) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    const char* fact;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII with a NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"two, three and four byte forms", "ü € 😀 \xF4\x8F\xBF\xBF", "ü € 😀 \xF4\x8F\xBF\xBF"},
      {"lone continuation byte", "a\x80z", "a" + R + "z"},
      {"Latin-1 byte", "Gr\xFC\xDF", "Gr" + R + R},
      {"truncated at the end", "ok\xE2\x82", "ok" + R},
      {"truncated before ASCII", "\xE2\x82z", R + "z"},
      {"truncated before a valid sequence", "\xF0\x9F\xC3\xBC", R + "ü"},
      {"overlong slash", "\xC0\xAF", R + R},
      {"overlong three byte form", "\xE0\x80\xAF", R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"bytes that never start a sequence", "\xF5\xFF", R + R},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.fact;
}

}  // namespace
}  // namespace tandemix
