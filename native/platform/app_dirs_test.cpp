/*
 * Checks how app_support_dir chooses between XDG_DATA_HOME and the home folder passed in. One
 * table pairs inputs with the expected path, and a single loop runs the rows in turn.
 */
#include "platform/app_dirs.h"

#include <gtest/gtest.h>

#include "../../tests/support/scoped_env.h"

namespace tandemix {
namespace {

using test_support::ScopedEnv;

TEST(AppSupportDir, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* name;
    // Null is the row without the variable, kept apart from the empty string, which has a row of
    // its own.
    const char* xdg;
    std::optional<std::string> home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"xdg wins over home", "/data/ann", "/home/ann", "/data/ann/Tandemix"},
      {"xdg with trailing slash", "/data/ann/", "/home/ann", "/data/ann/Tandemix"},
      {"xdg with a space", "/data/my files", std::nullopt, "/data/my files/Tandemix"},
      {"relative xdg is ignored", "data", "/home/ann", "/home/ann/.local/share/Tandemix"},
      {"empty xdg is ignored", "", "/home/ann", "/home/ann/.local/share/Tandemix"},
      {"no xdg", nullptr, "/home/ann", "/home/ann/.local/share/Tandemix"},
      {"home with trailing slash", nullptr, "/home/ann/", "/home/ann/.local/share/Tandemix"},
      {"home is the root", nullptr, "/", "/.local/share/Tandemix"},
      {"no home", nullptr, std::nullopt, std::nullopt},
      {"empty home", nullptr, std::string(), std::nullopt},
  };
  for (const auto& c : cases) {
    // A named object lives to the end of the iteration, so it is still in place while
    // app_support_dir runs below.
    ScopedEnv env("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(app_support_dir(c.home), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tandemix
