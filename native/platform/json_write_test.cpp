/*
 * Checks the JSON writer against literal texts, against nlohmann's dump where the strings are
 * UTF-8, and against the reader by round trips. The round trips cover both ways back:
 * read_json_text yields the text form of the bytes, read_json_bytes the bytes themselves.
 */
#include "platform/json_write.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "platform/json_read.h"
#include "platform/text.h"

namespace tandemix {
namespace {

std::string json_string(std::string_view bytes) {
  std::string out;
  append_json_string(out, bytes);
  return out;
}

TEST(JsonWrite, StringsKeepUtf8AndEscapeEveryOtherByteAsItsSurrogate) {
  // DEL (7F) is written raw, as only bytes below 0x20 count as control characters here. C0 AF is
  // an overlong form and ED B2 80 an encoded surrogate; neither is UTF-8, so each byte gets its
  // own escape.
  const std::pair<std::string, std::string> cases[] = {
      {"plain /path", R"("plain /path")"},
      {"q\"b\\s", R"("q\"b\\s")"},
      {"\b\f\n\r\t\x01\x1f\x7f", R"("\b\f\n\r\t\u0001\u001f)" "\x7f\""},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"Übersicht 😀 \xEF\xBF\xBD", "\"Übersicht 😀 \xEF\xBF\xBD\""},
      {"/tmp/r/d\xE9", R"("/tmp/r/d\udce9")"},
      {"x\xFF\xFE", R"("x\udcff\udcfe")"},
      {"\xC0\xAF", R"("\udcc0\udcaf")"},
      {"ok\xE2\x82", R"("ok\udce2\udc82")"},
      {"\xED\xB2\x80", R"("\udced\udcb2\udc80")"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(json_string(bytes), text);
}

TEST(JsonWrite, ValuesAreWrittenAsNlohmannWritesThemWhileTheirTextIsUtf8) {
  const auto value = nlohmann::json::parse(
      R"({"b":[1,-2,2.5,1e100,18446744073709551615,true,false,null,{}],"a":{"k":"v\n\u00e9"},"c":[]})");
  EXPECT_EQ(json_text(value), value.dump());
}

TEST(JsonWrite, OrderedValuesKeepTheirKeyOrderAndEscapeKeysToo) {
  nlohmann::ordered_json value;
  // Sorted keys would put "n\xFF" first, so the expected text fails if the insertion order is
  // lost.
  value["paneId"] = "left";
  value["path"] = "/tmp/r/d\xE9";
  value["n\xFF"] = 1;
  EXPECT_EQ(json_text(value), R"({"paneId":"left","path":"/tmp/r/d\udce9","n\udcff":1})");
}

TEST(JsonWrite, IndentedTextIsLaidOutAsNlohmannDumpsIt) {
  const auto value = nlohmann::ordered_json::parse(
      R"({"z":[1,{"k":"v\n\u00e9","e":{},"a":[]},[[]],null],"a":{"b":{"c":"\u0001\"\\"}},"n":2.5})");
  // Indent 0 is included because it still puts each item on its own line, unlike the compact form.
  for (const int indent : {0, 2, 4}) EXPECT_EQ(json_text_indented(value, indent), value.dump(indent)) << indent;
  EXPECT_EQ(json_text_indented(nlohmann::ordered_json::array(), 2), "[]");
  // The expected text is spelled out because nlohmann's dump throws on the byte E9.
  EXPECT_EQ(json_text_indented(nlohmann::ordered_json::array({"/d\xE9"}), 2), "[\n  \"/d\\udce9\"\n]");
}

// What the writer sends, the reader (and the page) reads as the text form of the same bytes.
TEST(JsonWrite, RandomBytesAreReadBackAsTheirTextForm) {
  // The fixed seed draws the same bytes on every run, so the index in a failure message identifies
  // the case.
  std::mt19937 random(7);
  for (int i = 0; i < 10000; ++i) {
    // Lengths run from 0 to 15, so empty strings are covered too.
    std::string bytes(random() % 16, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    const auto read = read_json_text(json_string(bytes));
    ASSERT_TRUE(read.has_value()) << i;
    ASSERT_EQ(read->get<std::string>(), bytes_to_text(bytes)) << i;
    ASSERT_EQ(text_to_bytes(read->get<std::string>()), bytes) << i;
  }
}

// Files the program writes itself read back to the very bytes, keys included.
TEST(JsonWrite, ItsTextReadsBackToTheSameBytes) {
  nlohmann::json value;
  // The inner list of pairs becomes an object, the outer list an array. ED B2 80 is also the text
  // form of the single byte 80; it must come back as three bytes, not collapse into one.
  value["favs"] = {{{"path", "/srv/d\xE9"}, {"name", "d\xEF\xBF\xBD"}}, "\xED\xB2\x80"};
  value["n\xFF"] = {1, 2.5, nullptr};
  EXPECT_EQ(read_json_bytes(json_text(value)), value);
  EXPECT_EQ(read_json_bytes(R"(["\ud800"])"), std::nullopt) << "a high surrogate stands for no byte";
  // C3 A9 is a well-formed UTF-8 letter, which the writer would have left unescaped.
  EXPECT_EQ(read_json_bytes(R"({"\udcc3\udca9":1})"), std::nullopt) << "escapes that spell UTF-8";
}

}  // namespace
}  // namespace tandemix
