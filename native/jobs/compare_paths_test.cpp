#include "jobs/compare_paths.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

TEST(TargetInsideSource, ComparesResolvedPathsComponentByComponent) {
  testing::ScratchDir scratch;
  const std::string a = scratch / "a";
  fs::create_directories(a + "/b");
  fs::create_directory(scratch / "ab");
  std::ofstream(scratch / "file") << "x";
  fs::create_directory_symlink(a + "/b", scratch / "into-a");
  fs::create_directory_symlink(a, scratch / "a-link");
  struct Case {
    std::string source, target;
    bool want;
  };
  const Case cases[] = {
      {a, a + "/b", true},
      {a, a, true},
      {a, a + "/", true},
      {a, a + "/new/deeper", true},            // a target that does not exist yet
      {a, scratch / "into-a", true},           // a link that resolves into the source
      {a, scratch / "into-a/new", true},
      {a, scratch / "a/../a/b", true},
      {a, scratch / "ab", false},              // a longer name is no component below
      {a, scratch.path(), false},              // the source inside the target is allowed here
      {scratch / "a-link", a + "/b", false},   // a link to a folder is not a folder itself
      {scratch / "missing", a, false},
      {scratch / "file", scratch / "file/x", false},
  };
  for (const Case& c : cases) {
    const auto inside = target_inside_source(c.source, c.target);
    ASSERT_TRUE(inside.ok()) << c.source << " " << c.target << ": " << inside.error().text();
    EXPECT_EQ(inside.value(), c.want) << c.source << " " << c.target;
  }
}

TEST(TargetInsideSource, ATargetThatCannotBeNormalisedIsAnError) {
  testing::ScratchDir scratch;
  const auto inside = target_inside_source(scratch.path(), "relative/nowhere");
  ASSERT_FALSE(inside.ok());
  EXPECT_EQ(inside.error().text(), "ungültiger Zielpfad: relative/nowhere");
}

}  // namespace
}  // namespace tandemix
