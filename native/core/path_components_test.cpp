/*
 * Checks path comparison with tables of plain strings; the paths need not exist, because nothing
 * is looked up on disk.
 */
#include "core/path_components.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(PathComponents, PrefixesAndEqualityCompareWholeComponents) {
  struct Case {
    const char* path;
    const char* base;
    bool starts;
    bool equal;
  };
  // "/a/b/.." still starts with "/a/b", since ".." counts as an ordinary component; "./a" keeps
  // its leading dot and so differs from "a".
  const Case cases[] = {
      {"/a/b/c", "/a/b", true, false},  {"/a/bc", "/a/b", false, false},
      {"/a//b/", "/a/b", true, true},   {"/a/./b", "/a/b", true, true},
      {"/a/b/..", "/a/b", true, false}, {"a/b", "/a/b", false, false},
      {"./a", "a", false, false},       {"/", "/", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_starts_with(c.path, c.base), c.starts) << c.path << " " << c.base;
    EXPECT_EQ(path_equals(c.path, c.base), c.equal) << c.path << " " << c.base;
  }
}

TEST(PathComponents, RelativePathBelowABase) {
  // A backslash inside a name becomes a slash, and the lone byte 0xff becomes U+FFFD, whose UTF-8
  // form is EF BF BD.
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"/m/drive/a/b", "/m/drive", "a/b"},
      {"/m/drive/a\\b", "/m/drive/", "a/b"},
      {"/m/drive", "/m/drive", std::nullopt},
      {"/m/drive2/a", "/m/drive", std::nullopt},
      {"/m/drive/\xff", "/m/drive", "\xEF\xBF\xBD"},
  };
  for (const auto& [path, base, rel] : cases) EXPECT_EQ(relative_path_below(path, base), rel) << path;
}

}  // namespace
}  // namespace tandemix
