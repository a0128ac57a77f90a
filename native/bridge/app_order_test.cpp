/*
 * Checks the order of the open-with list and the exact JSON built from it, on whole results, so
 * that a changed tie-break or escape shows.
 */
#include "bridge/app_order.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/json_read.h"

namespace tandemix::bridge {
namespace {

TEST(AppOrder, NamesSortCaseFoldedWithNumbersByValue) {
  std::vector<std::string> names = {"Banana", "App 10", "apple", "App 2", "app 02", "Äpfel", "App", "Zed 9", "Zed 10"};
  std::stable_sort(names.begin(), names.end(), name_before);
  // "App 2" and "app 02" tie once folded and compared by value, so the original bytes decide: 'A'
  // is below 'a'. "Äpfel" comes last because its first UTF-8 byte, 0xC3, is above every ASCII
  // letter.
  EXPECT_EQ(names, (std::vector<std::string>{"App", "App 2", "app 02", "App 10", "apple", "Banana", "Zed 9", "Zed 10", "Äpfel"}));
  EXPECT_FALSE(name_before("same", "same"));
  EXPECT_TRUE(name_before("a", "ab"));
  EXPECT_FALSE(name_before("ab", "a"));
  // The shorter digit run is the smaller number, so no conversion can overflow.
  EXPECT_TRUE(name_before("x99999999999999999999999", "x100000000000000000000000")) << "longer than any integer";
}

TEST(AppOrder, TheDefaultComesFirstAndTheJsonKeepsPathBytes) {
  std::vector<OpenWithEntry> entries = {
      {"App 10", "/a/app10.desktop", false}, {"Zed", "/a/zed.desktop", true}, {"App 2", "/a/app2\xE9.desktop", false}};
  sort_open_with(entries);
  const std::string json = open_with_json(entries);
  EXPECT_EQ(json,
            "[{\"name\":\"Zed\",\"path\":\"/a/zed.desktop\",\"isDefault\":true},"
            "{\"name\":\"App 2\",\"path\":\"/a/app2\\udce9.desktop\",\"isDefault\":false},"
            "{\"name\":\"App 10\",\"path\":\"/a/app10.desktop\",\"isDefault\":false}]");
  EXPECT_EQ(read_json_bytes(json).value()[1]["path"], "/a/app2\xE9.desktop");
}

}  // namespace
}  // namespace tandemix::bridge
