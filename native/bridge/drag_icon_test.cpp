/*
 * Checks where the drag image is put, that it is made once and then reused, and what is refused in
 * its place. The tests that touch the disk point TMPDIR at a fresh folder, so the user's real
 * temporary folder plays no part and a folder listing shows exactly what a call left behind.
 */
#include "bridge/drag_icon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/support/scoped_env.h"
#include "../../tests/support/file_bytes.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::bridge {
namespace {

namespace fs = std::filesystem;


TEST(DragIcon, TheFolderIsTmpdirElseTheRuntimeFolderElseTmp) {
  struct Case {
    const char* tmpdir;
    const char* runtime;
    std::string folder;
  };
  // The third row has TMPDIR set but empty, which must fall through to the runtime folder just as
  // an unset one does.
  const Case cases[] = {{"/a", "/b", "/a"}, {nullptr, "/b", "/b"}, {"", "/b", "/b"}, {nullptr, nullptr, "/tmp"}};
  for (const Case& c : cases) {
    test_support::ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(drag_icon_folder(), c.folder);
  }
}

TEST(DragIcon, TwoCallsGiveOneImageOfSixtySevenBytes) {
  test_support::TempFolder tmp;
  test_support::ScopedEnv tmpdir("TMPDIR", tmp.path());
  Result<std::string> first = drag_icon_file();
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(first.value(), tmp / "tandemix_drag.png");
  // This call finds the name taken and goes through the EEXIST branch, which gives the same path
  // without writing.
  Result<std::string> second = drag_icon_file();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), first.value());
  const std::string png = test_support::file_bytes(first.value());
  EXPECT_EQ(png.size(), 67u);
  EXPECT_EQ(png, std::string(drag_icon_png()));
  // The PNG signature spells its name in bytes 1 to 3, after one byte that is not ASCII.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(DragIcon, AnExistingImageIsNeverRewritten) {
  test_support::TempFolder tmp;
  test_support::ScopedEnv tmpdir("TMPDIR", tmp.path());
  // Not an image at all: only the type and the owner of an existing file are looked at, so the
  // call succeeds and these four bytes stay.
  std::ofstream(tmp / "tandemix_drag.png") << "kept";
  ASSERT_TRUE(drag_icon_file().ok());
  EXPECT_EQ(test_support::file_bytes(tmp / "tandemix_drag.png"), "kept");
}

TEST(DragIcon, AnythingPlantedAtTheNameFailsAndNothingIsCreated) {
  struct Case {
    const char* fact;
    void (*plant)(const std::string& icon, const std::string& folder);
    bool needs_root = false;
  };
  const Case cases[] = {
      {"a dangling link", [](const std::string& icon, const std::string& folder) { fs::create_symlink(folder + "/made", icon); }},
      {"a link to a file",
       [](const std::string& icon, const std::string& folder) {
         std::ofstream(folder + "/other") << "other";
         fs::create_symlink(folder + "/other", icon);
       }},
      {"a folder", [](const std::string& icon, const std::string&) { fs::create_directory(icon); }},
      {"another user's file",
       [](const std::string& icon, const std::string&) {
         std::ofstream(icon) << "theirs";
         // The assertion leaves only this lambda when it fails; the row's later checks still run.
         ASSERT_EQ(::chown(icon.c_str(), 65534, 65534), 0);
       },
       true},
  };
  bool left_out = false;
  for (const Case& c : cases) {
    // Passed over here and reported as a skip after the loop, so the rows that need no root are
    // checked in any case.
    if (c.needs_root && ::geteuid() != 0) {
      left_out = true;
      continue;
    }
    test_support::TempFolder tmp;
    test_support::ScopedEnv tmpdir("TMPDIR", tmp.path());
    c.plant(tmp / "tandemix_drag.png", tmp.path());
    Result<std::string> icon = drag_icon_file();
    ASSERT_FALSE(icon.ok()) << c.fact;
    // One text for every row: the exclusive open fails with EEXIST, and that error is kept when
    // the item turns out not to be acceptable.
    EXPECT_EQ(icon.error().text(), "File exists (os error 17)") << c.fact;
    // Creating through the dangling link would have made this file.
    EXPECT_FALSE(fs::exists(tmp / "made")) << c.fact;
    if (fs::exists(tmp / "other")) {
      // The file behind the link must not have been written through it.
      EXPECT_EQ(test_support::file_bytes(tmp / "other"), "other") << c.fact;
    }
  }
  if (left_out) GTEST_SKIP() << "another user's file needs root to make";
}

}  // namespace
}  // namespace tandemix::bridge
