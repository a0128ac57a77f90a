/*
 * Fixes what the JSON reader accepts and what it returns: surrogate escapes, agreement with
 * nlohmann on ordinary text, refusals, the nesting limit and the marker for repeated keys. The
 * table-driven tests add the input or its description to each failure message.
 */
#include "platform/json_read.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace tandemix {
namespace {

using nlohmann::json;

TEST(JsonRead, LoneSurrogateEscapesBecomeTheirTextFormAndPairsJoin) {
  struct Case {
    const char* fact;
    std::string text;
    std::string value;
  };
  // The last value needs its explicit length of 9 because it ends in a NUL, which a plain literal
  // would lose.
  const Case cases[] = {
      {"an escaped byte", R"("/tmp/r/d\udce9")", "/tmp/r/d" + bytes_to_text("\xE9")},
      {"upper-case hex", R"("\uDCFF\uDC80")", bytes_to_text("\xFF\x80")},
      {"a pair", R"("\ud83d\ude00")", "😀"},
      {"a lone high surrogate", R"("\ud800")", "\xED\xA0\x80"},
      {"a high surrogate before a plain escape", R"("\ud800\u0041")", "\xED\xA0\x80" "A"},
      {"a low surrogate first", R"("\udc80\ud800")", "\xED\xB2\x80\xED\xA0\x80"},
      {"raw UTF-8", "\"é 😀\"", "é 😀"},
      {"short escapes", R"("\"\\\/\b\f\n\r\t\u0000")", std::string("\"\\/\b\f\n\r\t\0", 9)},
  };
  for (const auto& c : cases) {
    const auto value = read_json_text(c.text);
    ASSERT_TRUE(value.has_value()) << c.fact;
    EXPECT_EQ(value->get<std::string>(), c.value) << c.fact;
  }
}

TEST(JsonRead, ValidJsonReadsAsNlohmannReadsIt) {
  // 18446744073709551615 is the largest unsigned 64-bit integer; the number after it and the one
  // below the signed minimum must both turn into floating point.
  const char* texts[] = {
      R"({"key":"k","kind":"command","name":"list_dir","args":{"path":"/","showHidden":true}})",
      R"( [0, -0, 5, -5, 2.0, 2.5e3, 1E-2, 18446744073709551615, 18446744073709551616, -9223372036854775809] )",
      R"({"a":2,"b":[{},[],null,true,false,"x"]})",  // a repeated key: see the test below
      "\t\n\r \"s\" ",
  };
  for (const char* text : texts) {
    const auto value = read_json_text(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(value->dump(), json::parse(text).dump()) << text;  // dump shows 2 and 2.0 apart
  }
}

TEST(JsonRead, AnythingThatIsNotJsonIsRefused) {
  // "01", "1 2" and "[1] x" begin with a valid value and fail only because text is left over;
  // "1e400" fits the grammar but not a double.
  const std::string texts[] = {
      "", " ", "{", "[1,]", R"({"a":1,})", R"({"a" 1})", R"({a:1})", "01", "1.", ".5", "+1", "-",
      "1e", "nul", "True", R"("open)", "\"tab\tinside\"", "\"bad \xFF byte\"", "\"\xED\xB2\x80\"",
      R"("\x")", R"("\u12")", R"("\u12g4")", "1 2", "[1] x", "1e400", "'single'",
  };
  for (const std::string& text : texts) EXPECT_EQ(read_json_text(text), std::nullopt) << text;
}

TEST(JsonRead, NestingIsReadTo512Levels) {
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(read_json_text(nested(512)).has_value());
  EXPECT_FALSE(read_json_text(nested(513)).has_value());
}

TEST(JsonRead, AKeyGivenTwiceIsKeptOnceAsAMarker) {
  // The third "a" meets a marker already in place. The repeat inside "b" marks only its inner key,
  // so "b" stays an ordinary object.
  auto value = read_json_text(R"({"a": 1, "b": {"c": 2, "c": 3}, "a": 4, "a": 5, "d": null})");
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(is_duplicate_key((*value)["a"]));
  EXPECT_TRUE(is_duplicate_key((*value)["b"]["c"]));
  EXPECT_FALSE(is_duplicate_key((*value)["d"]));
  EXPECT_EQ(value->size(), 3u);
  // A binary value without the subtype must not pass for the marker.
  EXPECT_FALSE(is_duplicate_key(nlohmann::json::binary({})));
}

}  // namespace
}  // namespace tandemix
