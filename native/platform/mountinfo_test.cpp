/*
 * Tests the mount table parser on recorded and malformed lines, then the override that replaces
 * the source of read_mountinfo. The override test ends by reading the live mount table, so it
 * needs a system with /proc mounted and a root mount visible.
 */
#include "platform/mountinfo.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// Recorded from a machine with a tmpfs on a folder with a space, an NFS export and an sshfs drive.
constexpr const char* kRecorded =
    "22 28 0:21 / /proc rw,relatime shared:12 - proc proc rw\n"
    "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "61 28 0:45 / /home/ann/.local/share/Tandemix/Remote/Volumes/My\\040Server rw,nosuid,nodev "
    "shared:300 - fuse.sshfs ann@host:/srv rw,user_id=1000,group_id=1000\n"
    "62 28 0:46 / /mnt/back\\134slash\\011tab rw - tmpfs none rw\n"
    "63 28 0:47 / /media/ann/export rw,relatime shared:301 master:2 - nfs4 host:/export rw,vers=4.2\n";

TEST(ParseMountinfo, ReadsMountPointTypeAndSourceWithEscapesDecoded) {
  auto entries = parse_mountinfo(kRecorded);
  // Must stop the test on a mismatch, since the loop below indexes the five expected rows by entry
  // number.
  ASSERT_EQ(entries.size(), 5u);
  struct Case {
    std::string mount_point, fs_type, source;
    std::uint64_t id;
    std::uint32_t major, minor;
  };
  // Rows follow the order of the lines. The doubled backslashes in the recorded text are single
  // ones in memory: \134 decodes to 92, a backslash, and \011 to 9, a tab.
  const Case expected[] = {
      {"/proc", "proc", "proc", 22, 0, 21},
      {"/", "ext4", "/dev/sda1", 28, 8, 1},
      {"/home/ann/.local/share/Tandemix/Remote/Volumes/My Server", "fuse.sshfs", "ann@host:/srv", 61, 0, 45},
      {"/mnt/back\\slash\ttab", "tmpfs", "none", 62, 0, 46},
      {"/media/ann/export", "nfs4", "host:/export", 63, 0, 47},  // two optional fields before "-"
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].mount_point, expected[i].mount_point) << i;
    EXPECT_EQ(entries[i].fs_type, expected[i].fs_type) << i;
    EXPECT_EQ(entries[i].source, expected[i].source) << i;
    EXPECT_EQ(entries[i].id, expected[i].id) << i;
    EXPECT_EQ(entries[i].dev_major, expected[i].major) << i;
    EXPECT_EQ(entries[i].dev_minor, expected[i].minor) << i;
  }
}

TEST(ParseMountinfo, SkipsLinesWithoutSeparatorOrTypeAndKeepsStrayBackslashes) {
  // The first two lines and the one without a type have fewer than nine fields; the one without a
  // separator has ten and fails the search for "-". The last has no line feed but still counts,
  // and its \04b and \999 stay as written because b and 9 are not octal digits.
  auto entries = parse_mountinfo(
      "\n"
      "garbage\n"
      "1 2 0:1 / /no-separator rw shared:1 ext4 /dev/x rw\n"
      "1 2 0:1 / /type-missing rw -\n"
      "1 2 0:1 / /a\\04b\\999 rw - tmpfs none rw");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].mount_point, "/a\\04b\\999");
}

// A mount made with an empty source is written with nothing between its two blanks.
TEST(ParseMountinfo, EmptySourceStaysEmpty) {
  // The two blanks yield an empty field. Were it dropped, nine fields would remain, the line would
  // still be accepted, and "rw,size=1024k" would be taken for the source.
  auto entries = parse_mountinfo("67 47 0:41 / /mnt/nameless rw,relatime - tmpfs  rw,size=1024k\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].mount_point, "/mnt/nameless");
  EXPECT_EQ(entries[0].fs_type, "tmpfs");
  EXPECT_EQ(entries[0].source, "");
}

TEST(ReadMountinfo, OverrideReplacesTheSourceAndRestoresIt) {
  {
    ScopedMountInfoOverride fake(std::string("1 2 0:1 / /only rw - tmpfs none rw\n"));
    auto entries = read_mountinfo();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].mount_point, "/only");
    {
      // The inner override hides the outer one, and read_mountinfo reports a failure instead of
      // falling back to it or to /proc.
      ScopedMountInfoOverride unreadable(std::nullopt);
      EXPECT_FALSE(read_mountinfo());
    }
    // The outer text is back once the inner scope ends, not the system's own list.
    EXPECT_EQ(read_mountinfo()->size(), 1u);
  }
  auto real = read_mountinfo();
  ASSERT_TRUE(real);
  bool has_root = false;
  // The live list differs between machines, so only the presence of a root mount is checked.
  for (auto& entry : *real) has_root = has_root || entry.mount_point == "/";
  EXPECT_TRUE(has_root);
}

}  // namespace
}  // namespace tandemix
