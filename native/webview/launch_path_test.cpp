/*
 * Builds a small folder tree with programs, a link and a file that may not be executed, then looks
 * names up in it through launch_path. The cases share one working folder, passed as an argument,
 * so the test's own current folder plays no part.
 */
#include "webview/launch_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../../tests/support/temp_folder.h"

namespace tandemix::webview {
namespace {

namespace fs = std::filesystem;

TEST(LaunchPath, ArgvZeroOnTheSearchPathOrAsAPathWithLinksKept) {
  test_support::TempFolder root;
  for (const char* dir : {"a", "b", "c", "work"}) fs::create_directory(root / dir);
  auto program = [&](const std::string& path, fs::perms perms) {
    // The permissions call replaces the whole mode, so owner_read leaves no execute bit at all.
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
  };
  program(root / "a/tandemix", fs::perms::owner_read);  // not executable: passed over
  program(root / "b/tandemix", fs::perms::owner_all);
  program(root / "c/tandemix", fs::perms::owner_all);
  fs::create_directory(root / "a/folder-named-tandemix");
  // If links were resolved, looking this up would give b/tandemix instead of c/link.
  fs::create_symlink(root / "b/tandemix", root / "c/link");
  fs::create_directory(root / "work/bin");
  program(root / "work/bin/tx", fs::perms::owner_all);
  program(root / "work/local", fs::perms::owner_all);

  // Before b come three entries that must be passed over: a file that is not executable, an empty
  // folder, and the working folder, which holds no tandemix.
  const std::string search = root / "a" + ":" + root / "a/folder-named-tandemix" + "::" + root / "b" + ":" + root / "c";
  const std::string work = root / "work";
  struct Case {
    const char* fact;
    std::string argv0, search;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"the first executable on the search path", "tandemix", search, root / "b/tandemix"},
      {"a link on the search path stays a link", "link", search, root / "c/link"},
      {"an empty entry is the working folder", "local", "::" + root / "c", work + "/local"},
      {"a relative entry counts from the working folder", "tx", "bin", work + "/bin/tx"},
      {"an absolute argv[0] as it is", root / "c/link", search, root / "c/link"},
      {"a relative path against the working folder, unresolved", "./bin/../local", search, work + "/./bin/../local"},
      {"not on the search path", "nowhere", search, std::nullopt},
      {"no argv[0]", "", search, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(launch_path(c.argv0, c.search, work), c.expected) << c.fact;
}

}  // namespace
}  // namespace tandemix::webview
