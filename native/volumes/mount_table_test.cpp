/*
 * Checks the mount text parsers on recorded output and the live readers on made-up mountinfo text.
 * ScopedMountInfoOverride supplies that text for the rest of a test's scope, so the results do not
 * come from the machine's own mounts. The recorded sample is shared by the parser tests, so a new
 * mount point in it also changes the expected table size.
 */
#include "volumes/mount_table.h"

#include <gtest/gtest.h>

#include "platform/mountinfo.h"

namespace tandemix::volumes {
namespace {

// Recorded output of the macOS mount program, with the edge cases of its format added.
constexpr const char* kMountOutput =
    "/dev/disk3s1s1 on / (apfs, sealed, local, read-only, journaled)\r\n"
    "devfs on /dev (devfs, local, nobrowse)\n"
    "//ann@nas/Share on /Volumes/Share (smbfs, nodev, nosuid, mounted by ann)\n"
    "server:/export on /Volumes/export (nfs)\n"
    "https://dav.example.org/files/ on /Volumes/files (webdav, nodev, noexec, nosuid, mounted by ann)\n"
    "no marker here\n"
    "dev on /Volumes/no-paren\n"
    "map auto_home on /System/Volumes/Data/home (autofs, automounted, nobrowse)\n"
    "a on b on /Volumes/odd (x (y), z)\n"
    "  padded  on  /Volumes/pad  (msdos, local)\n"
    "/dev/disk5s1 on /Volumes/Share (apfs, local)\n"
    "\n";

TEST(ParseMountOutput, TypeAndMountPointAsPrinted) {
  MountTable table = parse_mount_output(kMountOutput);
  const std::pair<const char*, const char*> expected[] = {
      {"/", "apfs"},
      {"/dev", "devfs"},
      {"/Volumes/Share", "apfs"},  // printed twice: the later line wins
      {"/Volumes/export", "nfs"},  // no options: the closing parenthesis is stripped
      {"/Volumes/files", "webdav"},
      {"/System/Volumes/Data/home", "autofs"},
      {"b on /Volumes/odd", "x (y"},  // cut at the first " on " and the first " ("
      {" /Volumes/pad ", "msdos"},   // kept exactly, not trimmed
  };
  // Of the sample's twelve lines nine parse, and the two for /Volumes/Share become one entry,
  // which leaves eight. The size check also shows that the lines without " on " or " (" and the
  // blank one add nothing.
  EXPECT_EQ(table.size(), std::size(expected));
  for (auto& [point, type] : expected) {
    ASSERT_TRUE(table.count(point)) << point;
    EXPECT_EQ(table.at(point), type) << point;
  }
}

TEST(ParseMountOutput, SourcesTrimDeviceAndMountPoint) {
  MountSources sources = parse_mount_output_sources(kMountOutput);
  // The line splits into "  padded " and " /Volumes/pad "; here both are trimmed, so the key
  // differs from the one parse_mount_output gives.
  EXPECT_EQ(sources.at("/Volumes/pad").device, "padded");
  EXPECT_EQ(sources.at("/Volumes/pad").fs_type, "msdos");
  EXPECT_EQ(sources.at("/Volumes/export").device, "server:/export");
  EXPECT_EQ(sources.at("/Volumes/files").device, "https://dav.example.org/files/");
  EXPECT_EQ(sources.at("b on /Volumes/odd").device, "a");
  EXPECT_EQ(sources.at("/Volumes/Share").device, "/dev/disk5s1");
}

TEST(ParseMountOutput, EmptyOutputGivesEmptyTable) {
  EXPECT_TRUE(parse_mount_output("").empty());
  EXPECT_TRUE(parse_mount_output_sources("\n\n").empty());
}

TEST(IsNetworkFsType, ExactCaseSensitiveNames) {
  // "NFS", "nfsd" and "nfs " are near misses: they would pass if the comparison folded case, took
  // prefixes or trimmed.
  const std::pair<const char*, bool> cases[] = {
      {"nfs", true},    {"ftp", true},    {"cifs", true},   {"smbfs", true},
      {"afpfs", true},  {"webdav", true}, {"nfs4", true},   {"smb3", true},
      {"davfs", true},  {"NFS", false},   {"autofs", false}, {"apfs", false},
      {"fuse.sshfs", false}, {"fuse.rclone", false}, {"fuse", false}, {"nfsd", false},
      {"", false},      {"nfs ", false},
  };
  for (auto& [name, network] : cases) EXPECT_EQ(is_network_fs_type(name), network) << name;
}

TEST(ReadMountTable, ComesFromMountinfoWithTheTopMountWinning) {
  // Mountinfo writes a space in a path as \040, and the lookups below use the decoded path. Mounts
  // 3 and 4 share /mnt/stack, so four lines give three keys, and the later one supplies the source
  // host:/export.
  ScopedMountInfoOverride fake(std::string(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:40 / /media/ann/My\\040Share rw - cifs //nas/share rw\n"
      "3 1 0:41 / /mnt/stack rw - ext4 /dev/sdb1 rw\n"
      "4 3 0:42 / /mnt/stack rw - nfs4 host:/export rw\n"));
  MountTable table = read_mount_table();
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at("/media/ann/My Share"), "cifs");
  EXPECT_EQ(table.at("/mnt/stack"), "nfs4");
  MountSources sources = read_mount_sources();
  EXPECT_EQ(sources.at("/media/ann/My Share").device, "//nas/share");
  EXPECT_EQ(sources.at("/mnt/stack").device, "host:/export");
  EXPECT_EQ(system_mount_points(),
            (std::set<std::string>{"/", "/media/ann/My Share", "/mnt/stack"}));
}

TEST(ReadMountTable, DavfsMountsAreReportedAsWebDav) {
  // The last two lines are the counterexamples: a plain fuse mount whose source is no web address,
  // and an http source under a type other than plain fuse. Both keep their kernel type.
  ScopedMountInfoOverride fake(std::string(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:50 / /mnt/dav rw - fuse http://127.0.0.1:8080/ rw\n"
      "3 1 0:51 / /mnt/davs rw - fuse https://dav.example/files rw\n"
      "4 1 0:52 / /mnt/old rw - davfs https://old.example/ rw\n"
      "5 1 0:53 / /mnt/ssh rw - fuse sshfs#x rw\n"
      "6 1 0:54 / /mnt/drive rw - fuse.rclone http://127.0.0.1:9/ rw\n"));
  const std::pair<const char*, const char*> expected[] = {
      {"/mnt/dav", "webdav"}, {"/mnt/davs", "webdav"}, {"/mnt/old", "webdav"},
      {"/mnt/ssh", "fuse"},   {"/mnt/drive", "fuse.rclone"},
  };
  const MountTable table = read_mount_table();
  const MountSources sources = read_mount_sources();
  for (const auto& [point, type] : expected) {
    EXPECT_EQ(table.at(point), type) << point;
    EXPECT_EQ(sources.at(point).fs_type, type) << point;
  }
  // Mapping changes only the type; the source stays as mountinfo gave it.
  EXPECT_EQ(sources.at("/mnt/dav").device, "http://127.0.0.1:8080/");
  EXPECT_TRUE(is_network_fs_type(table.at("/mnt/dav")));
}

TEST(ReadMountTable, UnreadableSourceGivesEmptyResults) {
  // No value here stands for a mountinfo that cannot be read, as against text that lists no
  // mounts.
  ScopedMountInfoOverride unreadable(std::nullopt);
  EXPECT_TRUE(read_mount_table().empty());
  EXPECT_TRUE(read_mount_sources().empty());
  EXPECT_TRUE(system_mount_points().empty());
}

}  // namespace
}  // namespace tandemix::volumes
