/*
 * Tests the Time Machine code in three layers: the parser on plain text, the destination query
 * against a fake tmutil, and the backup decision on real files in a temporary folder. The fixture
 * directs Program::Tmutil to the fake for the length of one test; the tests outside it run without
 * that override.
 */
#include "volumes/time_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/program_paths.h"
#include "../../tests/fakes/fake_program.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using Points = std::vector<std::string>;

TEST(ParseDestinationMountPoints, PaddedAndUnpaddedLabelsGiveTheTrimmedValue) {
  // The second row ends one line with "\r\n" and pads the other with blanks; both have to
  // disappear from the values.
  const struct {
    const char* output;
    Points points;
  } cases[] = {
      {"Name          : TM\nMount Point   : /Volumes/TM Backup\nID            : X\n", {"/Volumes/TM Backup"}},
      {"Mount Point: /Volumes/A\r\nMount Point:/Volumes/B  \n", {"/Volumes/A", "/Volumes/B"}},
      {"Mount Point\t: /Volumes/Tab\n", {"/Volumes/Tab"}},
      {"Mount Point   :   \nMount Point\n", {}},     // no value, no colon
      {"  Mount Point : /x\nMount Points: /y\nMount Point - /z\n", {}},  // not at the start, other labels
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_destination_mount_points(c.output), c.points) << c.output;
}

class TimeMachineTest : public ::testing::Test {
 protected:
  // The order of these members matters: the fake is placed in tmp_, and the override needs the
  // path of the fake. Destruction runs the other way round, so the override ends before the
  // program and its folder go.
  fakes::TempFolder tmp_;
  fakes::FakeProgram tmutil_{tmp_.path(), "tmutil", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/tmutil"};
  ScopedProgramOverride use_{Program::Tmutil, tmutil_.path()};
};

TEST_F(TimeMachineTest, DestinationsComeFromTmutilCanonicalAndInOrder) {
  fs::create_directory(tmp_ / "real");
  fs::create_directory_symlink(tmp_ / "real", tmp_ / "link");
  // The file beside the fake lists its mount points, one on each line: a link and a folder that
  // does not exist.
  std::ofstream(tmutil_.path() + ".mounts") << tmp_ / "link" << "\n/Volumes/Missing Disk\n";
  // The link has become its target, while the missing disk keeps the text that was printed.
  EXPECT_EQ(time_machine_destinations(), (Points{tmp_ / "real", "/Volumes/Missing Disk"}));
  ASSERT_EQ(tmutil_.calls().size(), 1u);
  EXPECT_EQ(tmutil_.calls()[0].args, (Points{"destinationinfo"}));
}

TEST_F(TimeMachineTest, UnpaddedOutputCountsAndAFailingTmutilGivesNone) {
  tmutil_.set_output("Mount Point: /Volumes/Plain\n");
  EXPECT_EQ(time_machine_destinations(), (Points{"/Volumes/Plain"}));
  // A failing exit status must empty the result.
  tmutil_.set_status(1);
  EXPECT_EQ(time_machine_destinations(), Points{});
}

TEST(TimeMachineDestinations, NoneWhereTheSystemHasNoTmutil) {
  EXPECT_EQ(time_machine_destinations(), Points{});
}

TEST(IsInTimeMachineBackup, DestinationsNamesAndMarkersProtect) {
  fakes::TempFolder tmp;
  const std::string t = tmp.path();
  fs::create_directories(t + "/manifest/a/b");
  std::ofstream(t + "/manifest/backup_manifest.plist") << "";
  fs::create_directories(t + "/machine/x");
  std::ofstream(t + "/machine/com.apple.TimeMachine.MachineID.plist") << "";
  fs::create_directories(t + "/db/Backups.backupdb");
  fs::create_directories(t + "/fake/backup_manifest.plist");  // a folder, not the marker file
  fs::create_directories(t + "/plain");
  // This folder is not created, so the rows below it rest on comparing paths and not on anything
  // found on disk.
  const Points destinations = {t + "/dest"};
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {t + "/dest", true},
      {t + "/dest/deep/file", true},
      {t + "/destination/file", false},
      {t + "/x/backups.BACKUPDB/y", true},
      {t + "/x/.MobileBackups", true},
      {t + "/x/.mobilebackups", false},
      {t + "/x/.timemachine/y", true},
      {t + "/manifest/a/b/missing", true},
      {t + "/manifest", true},
      {t + "/machine/x", true},
      {t + "/db/other", true},
      {t + "/fake/y", false},
      {t + "/plain/file", false},
  };
  // No set of unmarked folders is passed, so each row looks at the disk afresh.
  for (const auto& c : cases) EXPECT_EQ(is_in_time_machine_backup(c.path, destinations), c.inside) << c.path;
}

TEST(IsInTimeMachineBackup, MarkersCountUpTo64AncestorsAbove) {
  fakes::TempFolder tmp;
  std::ofstream(tmp / "backup_manifest.plist") << "";
  std::string path = tmp.path();
  // The 64 added components put the marker at level 64, the last one the search visits. One more
  // "/d" moves it to level 65, out of reach. None of these folders exists, which is no obstacle,
  // because a missing folder just holds no marker.
  for (int i = 0; i < 64; ++i) path += "/d";
  EXPECT_TRUE(is_in_time_machine_backup(path, {}));
  EXPECT_FALSE(is_in_time_machine_backup(path + "/d", {}));
}

}  // namespace
}  // namespace tandemix::volumes
