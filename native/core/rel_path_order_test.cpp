#include "core/rel_path_order.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(CmpRelDepthFirst, ShallowBeforeDeepThenBytewise) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case cases[] = {
      {"z", "a/b", true},          // depth wins over bytes
      {"a/b", "z", false},
      {"a", "ab", true},           // a proper prefix first
      {"ab", "a", false},
      {"a", "a", false},           // strict
      {"a/B", "a/b", true},        // bytes, not case-folded
      {"a/b", "a/\xc3\xa4", true},  // bytes above 0x7F sort after ASCII
      {"", "a", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cmp_rel_depth_first(c.a, c.b), c.less) << c.a << " vs " << c.b;
  }
}

TEST(CmpRelDepthFirst, SortingPutsEveryFolderBeforeItsContents) {
  std::vector<std::string> paths = {"a/b/y.txt", "a/x.txt", "b", "a/b", "a"};
  std::sort(paths.begin(), paths.end(), cmp_rel_depth_first);
  EXPECT_THAT(paths, ::testing::ElementsAre("a", "b", "a/b", "a/x.txt", "a/b/y.txt"));
}

}  // namespace
}  // namespace tandemix
