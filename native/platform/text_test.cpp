/*
 * Checks the UTF-8 helpers with tables of hand-picked byte sequences and one randomized round
 * trip. The same ill-formed input appears in two tables, since the lossy form merges a cut
 * sequence into one U+FFFD while the reversible form keeps every byte apart. The reversible form
 * is tested in both directions, including texts it must refuse. Failing table rows print their
 * fact or their input, and the random loop prints its round.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace tandemix {
namespace {

TEST(LossyUtf8, ValidTextStaysAndEachIllFormedSequenceBecomesOneReplacement) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    const char* fact;
    std::string in;
    std::string out;
  };
  // One replacement covers the longest prefix that could still have become valid. E2 82 lacks only
  // its third byte, so both bytes give one. After E0 the second byte must be A0..BF, so in E0 80
  // AF the E0 stands alone and each stray continuation byte adds another, three in all. F0 9F
  // before C3 BC gives one, and the ü after it survives.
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

// The 3-byte form of the surrogate standing for byte b.
std::string esc(unsigned char b) {
  // For 0x80 this is U+DC80: E0 | 0xD is ED, the middle six bits 0x32 give B2 and the low six bits
  // give 80, so ED B2 80. For 0xFF it is U+DCFF, ED B3 BF.
  const unsigned u = 0xDC00u + b;
  return {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
          static_cast<char>(0x80 | (u & 0x3F))};
}

TEST(BytesAsText, WellFormedUtf8StaysAndEveryOtherByteBecomesItsOwnSurrogate) {
  struct Case {
    const char* fact;
    std::string bytes;
    std::string text;
  };
  // Here a cut sequence is not merged: E2 82 becomes two surrogates, one for each byte, or the
  // bytes could not be restored.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII with a NUL", std::string("/a\0b", 4), std::string("/a\0b", 4)},
      {"four byte form", "d\xF0\x9F\x98\x80", "d\xF0\x9F\x98\x80"},
      {"a real U+FFFD", "d\xEF\xBF\xBD", "d\xEF\xBF\xBD"},
      {"lone 0x80", "\x80", esc(0x80)},
      {"lone 0xFF", "x\xFF", "x" + esc(0xFF)},
      {"Latin-1 e acute", "d\xE9", "d" + esc(0xE9)},
      {"overlong slash", "\xC0\xAF", esc(0xC0) + esc(0xAF)},
      {"surrogate range", "\xED\xA0\x80", esc(0xED) + esc(0xA0) + esc(0x80)},
      {"the bytes of an escape itself", "\xED\xB2\x80", esc(0xED) + esc(0xB2) + esc(0x80)},
      {"truncated at the end", "ok\xE2\x82", "ok" + esc(0xE2) + esc(0x82)},
      {"truncated before a valid sequence", "\xF0\x9F\xC3\xA9", esc(0xF0) + esc(0x9F) + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytes_to_text(c.bytes), c.text) << c.fact;
    EXPECT_EQ(text_to_bytes(c.text), c.bytes) << c.fact;
  }
  // The escape's bytes in a real name and the escape standing for one byte stay apart.
  EXPECT_NE(bytes_to_text("\xED\xB2\x80"), bytes_to_text("\x80"));
}

TEST(BytesAsText, TextsThatNoBytesGiveAreRefused) {
  // Five of these fail while decoding, at a byte that starts neither a well-formed sequence nor an
  // escape; in the last one that is the raw C3. Only the two escapes for C3 A9 decode fully. They
  // are refused afterwards, because bytes_to_text gives "é" for those bytes and not the escapes.
  const std::pair<const char*, std::string> cases[] = {
      {"a stray byte", "a\xFF"},
      {"a cut escape", "a\xED\xB2"},
      {"a high surrogate", "\xED\xA0\x80"},
      {"a low surrogate standing for an ASCII byte", "\xED\xB0\xAF"},
      {"escapes that spell e acute", esc(0xC3) + esc(0xA9)},
      {"an escape completing a sequence", "\xC3" + esc(0xA9)},
  };
  for (const auto& [fact, text] : cases) EXPECT_EQ(text_to_bytes(text), std::nullopt) << fact;
}

TEST(BytesAsText, RandomByteStringsRoundTripAndNeverShareAText) {
  // The fixed seed repeats the same strings on every run, so a reported round can be reproduced.
  std::mt19937 random(20240611);
  // Bytes that form valid, cut and ill-formed sequences when strung together at random.
  const unsigned char pieces[] = {0x00, 'a', '/', 0x80, 0xBF, 0xC3, 0xA9, 0xED, 0xB2, 0xB3, 0xA0,
                                  0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0xF4, 0x90, 0xFF, 0xC0};
  std::map<std::string, std::string> seen;  // text -> the bytes that gave it
  for (int i = 0; i < 10000; ++i) {
    // Lengths run from 0 to 11, enough for several sequences in a row and for cuts at the end.
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) {
      // Odd rounds draw from the pieces, where valid and nearly valid sequences are frequent; even
      // rounds draw from all 256 byte values.
      b = static_cast<char>(i % 2 ? pieces[random() % sizeof pieces] : random() % 256);
    }
    const std::string text = bytes_to_text(bytes);
    ASSERT_EQ(text_to_bytes(text), bytes) << i;
    const auto [it, fresh] = seen.emplace(text, bytes);
    // Short strings do recur, the empty one in about every twelfth round, so a text seen before is
    // fine when the same bytes gave it.
    ASSERT_TRUE(fresh || it->second == bytes) << "two byte strings share a text: " << i;
  }
}

TEST(ShowNulBytes, EachNulBecomesTheVisibleSymbol) {
  // The explicit length 5 keeps both NULs in the input, including the one at the end.
  EXPECT_EQ(show_nul_bytes(std::string("/a\0b\0", 5)), "/a\u2400b\u2400");
  EXPECT_EQ(show_nul_bytes("/plain\xFF"), "/plain\xFF");
}

TEST(Text, TrimWhiteSpaceRemovesUnicodeBlanksAtBothEndsOnly) {
  // The zero-width space is U+200B, just past the range U+2000 to U+200A. In the row with the
  // stray byte the blank goes first; then FF ends no well-formed sequence, so trimming stops
  // there.
  const struct {
    std::string in, out;
  } cases[] = {
      {"  a b \t\n", "a b"},
      {"\xc2\xa0name\xe3\x80\x80", "name"},  // no-break space, ideographic space
      {"\xe2\x80\x83x\xe2\x80\xa9", "x"},    // em space, paragraph separator
      {"   ", ""},
      {"", ""},
      {"\xe2\x80\x8bzw", "\xe2\x80\x8bzw"},  // a zero-width space is no white space
      {"a\xff ", "a\xff"},                     // a stray byte stays
      {" \xc3\xa4 ", "\xc3\xa4"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tandemix
