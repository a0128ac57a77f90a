#include "volumes/webdav_text.h"

#include <gtest/gtest.h>

namespace tandemix::volumes {
namespace {

std::string with_modified(const std::string& date) {
  return "<D:getlastmodified>" + date + "</D:getlastmodified>";
}

TEST(WebDavText, ElementTextIgnoresPrefixCaseAndAttributes) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"<lp1:getcontentlength>\n 42 \n</lp1:getcontentlength>", "42"},
      {"<D:GetContentLength xmlns:D=\"DAV:\">7</D:GetContentLength>", "7"},
      {"<D:getcontentlength/><D:getetag>x</D:getetag>", ""},
      {"<D:getetag>x</D:getetag>", std::nullopt},
      {"<D:getcontentlength>5", std::nullopt},
  };
  for (const auto& [xml, text] : cases) {
    EXPECT_EQ(find_xml_element_text(xml, "getcontentlength"), text) << xml;
  }
}

TEST(WebDavText, ContentLengthIsAnUnsignedDecimal) {
  const std::pair<std::string, std::optional<uint64_t>> cases[] = {
      {"12", 12},   {"+12", 12},         {"-1", std::nullopt}, {"", std::nullopt},
      {"1x", std::nullopt}, {"18446744073709551616", std::nullopt}, {"++1", std::nullopt},
  };
  for (const auto& [value, size] : cases) {
    EXPECT_EQ(extract_content_length("<getcontentlength>" + value + "</getcontentlength>"), size) << value;
  }
  EXPECT_EQ(extract_content_length("<D:getcontentlength/><D:getetag>x</D:getetag>"), std::nullopt);
}

TEST(WebDavText, LastModifiedReadsOnlyTheImfDate) {
  const std::pair<std::string, std::optional<int64_t>> cases[] = {
      {"Tue, 15 Nov 1994 12:45:26 GMT", 784903526},
      {"Mon, 31 Feb 2020 00:00:00 GMT", 1583107200},
      {"Sat, 31 Dec 2016 23:59:60 GMT", 1483228800},
      {"Thu, 01 Jan 1965 00:00:00 GMT", -157766400},
      {"Tue, 15 Nov 1994 12:45:26 +0000", std::nullopt},
      {"15 Nov 1994 12:45:26 GMT", std::nullopt},
      {"Tuesday, 15-Nov-94 12:45:26 GMT", std::nullopt},
      {"Tue, 15 nov 1994 12:45:26 GMT", std::nullopt},
      {"Tue, 32 Nov 1994 12:45:26 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 12:45 GMT", std::nullopt},
  };
  for (const auto& [date, secs] : cases) EXPECT_EQ(extract_last_modified(with_modified(date)), secs) << date;
}

TEST(WebDavText, CreationDateIsRfc3339) {
  EXPECT_EQ(extract_creation_date("<creationdate>2020-01-02T03:04:05.9+01:00</creationdate>"), 1577930645);
  EXPECT_EQ(extract_creation_date("<creationdate>yesterday</creationdate>"), std::nullopt);
  EXPECT_EQ(extract_creation_date("<x/>"), std::nullopt);
}

TEST(WebDavText, PercentDecodeKeepsMalformedAndNonUtf8Text) {
  const std::pair<std::string, std::string> cases[] = {
      {"My%20Share", "My Share"}, {"100%", "100%"},     {"%zz", "%zz"},
      {"%FF", "%FF"},             {"%C3%A4", "\xC3\xA4"}, {"a%2", "a%2"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

}  // namespace
}  // namespace tandemix::volumes
