#include "remote/rclone_list.h"

#include <gtest/gtest.h>

namespace tandemix::remote {
namespace {

constexpr const char* kMessage = "Die Antwort des Netzlaufwerks konnte nicht gelesen werden";

TEST(RcloneList, ReadsTheEntriesInTheirOrder) {
  auto entries = parse_rclone_list(
      R"([{"Path":"sub","Name":"sub","Size":-1,"MimeType":"inode/directory","ModTime":"2024-05-01T10:00:00Z","IsDir":true},)"
      R"({"Path":"sub/a.txt","Name":"a.txt","Size":12,"ModTime":null},)"
      R"({"Path":"b","Name":"b"}])",
      kMessage);
  ASSERT_TRUE(entries) << entries.error().text();
  ASSERT_EQ(entries.value().size(), 3u);
  EXPECT_TRUE(entries.value()[0].is_dir);
  EXPECT_EQ(entries.value()[0].size, -1);
  EXPECT_EQ(entries.value()[0].mod_time, "2024-05-01T10:00:00Z");
  EXPECT_EQ(entries.value()[1].path, "sub/a.txt");
  EXPECT_EQ(entries.value()[1].mod_time, std::nullopt);
  EXPECT_EQ(entries.value()[2].size, 0);
  EXPECT_FALSE(entries.value()[2].is_dir);
  EXPECT_TRUE(parse_rclone_list("null", kMessage).value().empty());
  EXPECT_TRUE(parse_rclone_list(" [ ]\n", kMessage).value().empty());
}

TEST(RcloneList, RefusalsCarryTheCallersMessageAndTheFault) {
  const struct {
    const char* output;
    const char* fault;
  } cases[] = {
      {R"([{"Path":"a"}])", "element 0: missing field `Name`"},
      {R"([{"Name":"a"}])", "element 0: missing field `Path`"},
      {R"([{"Path":"a","Name":"a","Size":"3"}])", "element 0: `Size`: expected a 64-bit integer, found string \"3\""},
      {R"([{"Path":"a","Name":"a","IsDir":1}])", "element 0: `IsDir`: expected a boolean, found number 1"},
      {R"([{"Path":"a","Name":"a"},7])", "element 1: expected an object, found number 7"},
      {R"({"Path":"a"})", "expected an array, found an object"},
  };
  for (const auto& c : cases) {
    auto entries = parse_rclone_list(c.output, kMessage);
    ASSERT_FALSE(entries) << c.output;
    EXPECT_EQ(entries.error().text(), std::string(kMessage) + ": " + c.fault);
  }
  for (const char* broken : {"[] trailing", "[{", "", "\xff"}) {
    auto entries = parse_rclone_list(broken, kMessage);
    ASSERT_FALSE(entries) << broken;
    EXPECT_EQ(entries.error().text().rfind(std::string(kMessage) + ": parse error", 0), 0u) << entries.error().text();
  }
}

}  // namespace
}  // namespace tandemix::remote
