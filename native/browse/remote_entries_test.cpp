/*
 * Checks the conversion of remote entries and the filtering of recorded folder times on plain
 * in-memory data, with no drive involved. The three conversion tests share the list from sample
 * and address results by index, so its order and the entries dropped from it decide what each
 * index means.
 */
#include "browse/remote_entries.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// Without hidden names the results are Mail.app, photo.JPG, made, unrecorded and file2000, at 0 to
// 4. A new entry placed before the end shifts the indexes used below.
std::vector<RemoteEntry> sample() {
  return {
      {"Mail.app", "/d/Mail.app", 0, 1700000000, true},
      {"photo.JPG", "/d/photo.JPG", 2048, 1600000000, false},
      {".hidden.txt", "/d/.hidden.txt", 5, 10, false},
      {".TandemixUndo", "/d/.TandemixUndo", 0, 20, true},
      {"made", "/d/made", 0, 946684800, true},
      {"unrecorded", "/d/unrecorded", 0, 946684800, true},
      {"file2000", "/d/file2000", 7, 946684800, false},
  };
}

TEST(RemoteEntries, RemoteDriveEntriesUsePreviewKindsAndNoOwner) {
  const auto out = remote_entries_to_dir_entries(sample(), false);
  ASSERT_EQ(out.size(), 5u);  // hidden and undo staging dropped
  EXPECT_EQ(out[0].name, "Mail.app");
  // A folder gets no extension, even with a dot in its name.
  EXPECT_EQ(out[0].ext, "");
  EXPECT_EQ(out[0].kind, "dir");
  EXPECT_EQ(out[1].ext, "jpg");
  EXPECT_EQ(out[1].kind, "image");
  EXPECT_EQ(out[1].size, 2048u);
  EXPECT_EQ(out[1].birth_time, 1600000000);
  EXPECT_FALSE(out[1].is_symlink);
  EXPECT_TRUE(out[1].owner.empty() && out[1].group.empty() && out[1].mode_str.empty());
  // Without a folder-time map the placeholder time stays.
  EXPECT_EQ(out[2].mtime, 946684800);
  EXPECT_EQ(out[4].kind, "other");
}

TEST(RemoteEntries, HiddenEntriesShownOnRequestButTheUndoFolderNever) {
  for (bool object : {false, true}) {
    // The empty map changes times only, so both converters must return the same names.
    const auto out = object ? object_entries_to_dir_entries(sample(), true, {})
                            : remote_entries_to_dir_entries(sample(), true);
    // Six of the seven entries remain, and the hidden file moves in at index 2.
    ASSERT_EQ(out.size(), 6u) << object;
    EXPECT_EQ(out[2].name, ".hidden.txt");
    EXPECT_TRUE(out[2].hidden);
    for (const DirEntry& e : out) EXPECT_NE(e.name, ".TandemixUndo");
  }
}

TEST(RemoteEntries, ObjectFoldersAtTheYear2000TakeTheRecordedTimeOrZero) {
  // photo.JPG is in the map on purpose, to show that a file is not looked up there. unrecorded is
  // missing from it and must fall to 0.
  const auto out = object_entries_to_dir_entries(sample(), false, {{"made", 1650000000}, {"photo.JPG", 5}});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].mtime, 1700000000);  // a real folder time stays
  EXPECT_EQ(out[1].mtime, 1600000000);  // files never take folder times
  EXPECT_EQ(out[2].mtime, 1650000000);
  EXPECT_EQ(out[2].birth_time, 1650000000);
  EXPECT_EQ(out[3].mtime, 0);
  EXPECT_EQ(out[3].birth_time, 0);
  EXPECT_EQ(out[4].mtime, 946684800);  // a file at that time keeps it
}

TEST(RemoteEntries, FolderTimesKeepOnlyDirectChildren) {
  // "ab/z" shares its first letter with the folder "a" without lying in it, and "a/" equals the
  // prefix itself; neither may appear among the children of "a/".
  const std::map<std::string, int64_t> drive = {
      {"a", 1}, {"b", 2}, {"a/x", 3}, {"a/x/y", 4}, {"ab/z", 5}, {"a/", 6}};
  EXPECT_EQ(direct_child_times(drive, ""), (FolderTimes{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(direct_child_times(drive, "a/"), (FolderTimes{{"x", 3}}));
  EXPECT_EQ(direct_child_times(drive, "a/x/"), (FolderTimes{{"y", 4}}));
  EXPECT_TRUE(direct_child_times(drive, "c/").empty());
}

}  // namespace
}  // namespace tandemix
