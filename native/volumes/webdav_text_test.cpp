/*
 * The tests run tables of input text through the readers and compare exact results, with nullopt
 * for text that must be refused. They need no server or files. The date rows also pin down what
 * curl's parser accepts, so a change in its behaviour would show here.
 */
#include "volumes/webdav_text.h"

#include <gtest/gtest.h>

namespace tandemix::volumes {
namespace {

TEST(WebDavText, ContentLengthIsAnUnsignedDecimal) {
  // 18446744073709551616 is 2 to the power of 64, the first value that no longer fits.
  const std::pair<std::string, std::optional<uint64_t>> cases[] = {
      {"12", 12},   {"+12", 12},         {"-1", std::nullopt}, {"", std::nullopt},
      {"1x", std::nullopt}, {"18446744073709551616", std::nullopt}, {"++1", std::nullopt},
      {"\n 42 \n", 42},
  };
  for (const auto& [value, size] : cases) EXPECT_EQ(parse_content_length(value), size) << value;
}

TEST(WebDavText, HttpDatesInAllThreeFormsGiveTheSameTime) {
  for (const char* date : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994", " Sun, 06 Nov 1994 08:49:37 GMT\n"}) {
    EXPECT_EQ(parse_http_date(date), 784111777) << date;
  }
}

TEST(WebDavText, HttpDatesKeepTheirValueAndRefuseImpossibleTimes) {
  // February 2020 had 29 days, so its 31st lands on 2 March. The +0100 row is 3600 seconds below
  // the GMT one, and leaving out the seconds takes off 26. The explicit length 30 in the last row
  // keeps the NUL after the 29 visible characters.
  const std::pair<std::string, std::optional<int64_t>> cases[] = {
      {"Tue, 15 Nov 1994 12:45:26 GMT", 784903526},
      {"Mon, 31 Feb 2020 00:00:00 GMT", 1583107200},   // runs on into March
      {"Sat, 31 Dec 2016 23:59:60 GMT", 1483228800},   // a leap second
      {"Thu, 01 Jan 1965 00:00:00 GMT", -157766400},
      {"Tue, 15 Nov 1994 12:45:26 +0100", 784899926},  // a numeric zone is honoured
      {"Tue, 15 Nov 1994 12:45:26 +0000", 784903526},
      {"15 Nov 1994 12:45:26 GMT", 784903526},
      {"Tue, 15 nov 1994 12:45:26 GMT", 784903526},
      {"Tue, 15 Nov 1994 12:45 GMT", 784903500},
      {"Tue, 32 Nov 1994 12:45:26 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 12:45:26 XYZ", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
      {std::string("Tue, 15 Nov 1994 12:45:26 GMT\0", 30), std::nullopt},
  };
  for (const auto& [date, secs] : cases) EXPECT_EQ(parse_http_date(date), secs) << date;
}

TEST(WebDavText, CreationDateIsRfc3339) {
  // The offset makes this 3600 seconds earlier than the next line's time, and the .9 is dropped,
  // not rounded up.
  EXPECT_EQ(parse_creation_date("2020-01-02T03:04:05.9+01:00"), 1577930645);
  EXPECT_EQ(parse_creation_date(" 2020-01-02T03:04:05Z "), 1577934245);
  EXPECT_EQ(parse_creation_date("yesterday"), std::nullopt);
  EXPECT_EQ(parse_creation_date(""), std::nullopt);
}

TEST(WebDavText, PercentDecodeKeepsMalformedAndNonUtf8Text) {
  // Incomplete or non-hexadecimal sequences stay as written. "%FF" is well-formed but gives a byte
  // that is not UTF-8, so it also comes back as received.
  const std::pair<std::string, std::string> cases[] = {
      {"My%20Share", "My Share"}, {"100%", "100%"},     {"%zz", "%zz"},
      {"%FF", "%FF"},             {"%C3%A4", "\xC3\xA4"}, {"a%2", "a%2"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

}  // namespace
}  // namespace tandemix::volumes
