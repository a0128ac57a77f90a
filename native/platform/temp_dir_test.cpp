/*
 * Runs temp_dir through a table of environment settings, from both variables filled to neither
 * usable.
 */
#include "platform/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

#include "../../tests/support/scoped_env.h"

namespace tandemix {
namespace {

TEST(TempDir, TmpdirComesFirstThenTheRuntimeFolderThenTheSharedOne) {
  struct Case {
    // An absent value and an empty one are separate cases, because the function has to pass over
    // both.
    std::optional<std::string> tmpdir, runtime;
    std::string want;
  };
  const Case cases[] = {
      {"/t", "/run/user/1", "/t"},
      {std::nullopt, "/run/user/1", "/run/user/1"},
      {"", "/run/user/1", "/run/user/1"},
      {std::nullopt, std::nullopt, "/tmp"},
      {"", "", "/tmp"},
  };
  for (const Case& c : cases) {
    test_support::ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(temp_dir(), c.want);
  }
}

}  // namespace
}  // namespace tandemix
