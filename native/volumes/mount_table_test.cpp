#include "volumes/mount_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tuple>

#include "platform/mountinfo.h"
#include "volumes/gvfs_shares.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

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
  EXPECT_EQ(table.size(), std::size(expected));
  for (auto& [point, type] : expected) {
    ASSERT_TRUE(table.count(point)) << point;
    EXPECT_EQ(table.at(point), type) << point;
  }
}

TEST(ParseMountOutput, SourcesTrimDeviceAndMountPoint) {
  MountSources sources = parse_mount_output_sources(kMountOutput);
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
  const std::pair<const char*, bool> cases[] = {
      {"nfs", true},    {"ftp", true},    {"cifs", true},   {"smbfs", true},
      {"afpfs", true},  {"webdav", true}, {"nfs4", false},  {"smb3", false},
      {"davfs", false}, {"NFS", false},   {"autofs", false}, {"apfs", false},
      {"fuse.sshfs", false}, {"fuse.rclone", false}, {"fuse", false}, {"nfsd", false},
      {"", false},      {"nfs ", false},
  };
  for (auto& [name, network] : cases) EXPECT_EQ(is_network_fs_type(name), network) << name;
}

TEST(ReadMountTable, ComesFromMountinfoWithTheTopMountWinning) {
  ScopedMountInfoOverride fake(std::string(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:40 / /media/ann/My\\040Share rw - cifs //nas/share rw\n"
      "3 1 0:41 / /mnt/stack rw - ext4 /dev/sdb1 rw\n"
      "4 3 0:42 / /mnt/stack rw - nfs4 host:/export rw\n"));
  MountTable table = read_mount_table();
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at("/media/ann/My Share"), "smbfs");
  EXPECT_EQ(table.at("/mnt/stack"), "nfs");
  MountSources sources = read_mount_sources();
  EXPECT_EQ(sources.at("/media/ann/My Share").device, "//nas/share");
  EXPECT_EQ(sources.at("/mnt/stack").device, "host:/export");
  EXPECT_EQ(system_mount_points(),
            (std::set<std::string>{"/", "/media/ann/My Share", "/mnt/stack"}));
}

TEST(ReadMountTable, DavfsMountsAreReportedAsWebDav) {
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
  EXPECT_EQ(sources.at("/mnt/dav").device, "http://127.0.0.1:8080/");
  EXPECT_TRUE(is_network_fs_type(table.at("/mnt/dav")));
}

TEST(ReadMountTable, UnreadableSourceGivesEmptyResults) {
  ScopedMountInfoOverride unreadable(std::nullopt);
  EXPECT_TRUE(read_mount_table().empty());
  EXPECT_TRUE(read_mount_sources().empty());
  EXPECT_TRUE(system_mount_points().empty());
}

// A recorded mountinfo with the kernel's names for network mounts, and GVfs's mount over a
// folder of share folders: every mount comes out as (point, type, device) in the program's terms.
TEST(ReadMountTable, MapsLinuxNamesAndAddsTheGvfsShares) {
  test_support::TempFolder tmp;
  const std::string gvfs = tmp / "run/gvfs";
  std::filesystem::create_directories(gvfs);
  for (const char* share : {"dav:host=127.0.0.1,port=18081,ssl=false,user=u", "dav:host=h,ssl=true",
                            "smb-share:server=nas,share=daten", "sftp:host=h", "not a share"}) {
    ASSERT_EQ(mkdir((gvfs + "/" + share).c_str(), 0700), 0) << share;
  }
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp / "run");
  ScopedMountInfoOverride fake(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:40 / /mnt/nfs rw - nfs4 host:/export rw\n"
      "3 1 0:41 / /mnt/cifs rw - cifs //nas/daten rw\n"
      "4 1 0:42 / /mnt/smb3 rw - smb3 //nas/other rw\n"
      "5 1 0:43 / /mnt/dav rw - fuse http://h/dav rw\n"
      "6 1 0:44 / /mnt/davs rw - fuse HTTPS://h/dav rw\n"
      "7 1 0:45 / /mnt/davfs rw - davfs https://h/x rw\n"
      "8 1 0:46 / /mnt/other\\040fuse rw - fuse /dev/fuse rw\n"
      "9 1 0:47 / /mnt/rclone rw - fuse.rclone remote: rw\n"
      "10 1 0:48 / /mnt/sshfs rw - fuse.sshfs ann@h:/srv rw\n"
      "11 1 0:49 / /mnt/twice rw - ext4 /dev/sdb1 rw\n"
      "12 11 0:50 / /mnt/twice rw - nfs4 host:/top rw\n"
      "13 1 0:51 / " + gvfs + " rw - fuse.gvfsd-fuse gvfsd-fuse rw\n");
  using Row = std::tuple<std::string, std::string, std::string>;
  const std::vector<Row> expected = {
      {"/mnt/nfs", "nfs", "host:/export"},
      {"/mnt/cifs", "smbfs", "//nas/daten"},
      {"/mnt/smb3", "smbfs", "//nas/other"},
      {"/mnt/dav", "webdav", "http://h/dav"},
      {"/mnt/davs", "webdav", "HTTPS://h/dav"},
      {"/mnt/davfs", "webdav", "https://h/x"},
      {"/mnt/other fuse", "fuse", "/dev/fuse"},
      {"/mnt/rclone", "fuse.rclone", "remote:"},
      {"/mnt/sshfs", "fuse.sshfs", "ann@h:/srv"},
      {"/mnt/twice", "nfs", "host:/top"},  // the later line: the mount on top
      {gvfs, "fuse.gvfsd-fuse", "gvfsd-fuse"},
      {gvfs + "/dav:host=127.0.0.1,port=18081,ssl=false,user=u", "webdav", "http://127.0.0.1:18081/"},
      {gvfs + "/dav:host=h,ssl=true", "webdav", "https://h/"},
      {gvfs + "/smb-share:server=nas,share=daten", "smbfs", "smb://nas/daten"},
      {gvfs + "/sftp:host=h", "sftp", "sftp:host=h"},
  };
  const MountTable table = read_mount_table();
  const MountSources sources = read_mount_sources();
  EXPECT_EQ(table.size(), expected.size() + 1);  // and "/"
  for (const auto& [point, type, device] : expected) {
    ASSERT_TRUE(sources.count(point)) << point;
    EXPECT_EQ(table.at(point), type) << point;
    EXPECT_EQ(sources.at(point).fs_type, type) << point;
    EXPECT_EQ(sources.at(point).device, device) << point;
    EXPECT_EQ(is_network_fs_type(type), type == "nfs" || type == "smbfs" || type == "webdav") << point;
  }
}

// Share folders are read only where GVfs's own mount is: the same folder without it adds nothing.
TEST(ReadMountTable, GvfsFolderWithoutItsMountAddsNothing) {
  test_support::TempFolder tmp;
  std::filesystem::create_directories(tmp / "run/gvfs/dav:host=h,ssl=true");
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp / "run");
  ScopedMountInfoOverride fake("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "2 1 0:51 / " + tmp.path() + "/run/gvfs rw - tmpfs none rw\n");
  EXPECT_EQ(read_mount_table().size(), 2u);
}

TEST(GvfsShares, NamesAddressesAndTypesFromTheFolderName) {
  struct Case {
    const char* folder;
    const char* type;
    const char* url;
    const char* name;
  };
  const Case cases[] = {
      {"dav:host=127.0.0.1,port=18081,ssl=false", "webdav", "http://127.0.0.1:18081/", "127.0.0.1:18081"},
      {"dav:host=127.0.0.1,port=18081,ssl=false,user=u", "webdav", "http://127.0.0.1:18081/", "127.0.0.1:18081"},
      {"dav:host=h,ssl=true", "webdav", "https://h/", "h"},
      {"dav:host=h,port=443,ssl=true", "webdav", "https://h/", "h:443"},  // default port as a parser drops it
      {"dav:host=h,prefix=%2Fremote%20files,ssl=true", "webdav", "https://h/remote%20files", "h"},
      {"dav:host=%5B%3A%3A1%5D,port=18557,ssl=false", "webdav", "http://[::1]:18557/", "[::1]:18557"},
      {"smb-share:server=nas,share=daten", "smbfs", "smb://nas/daten", "daten"},
      {"smb-share:domain=W,server=nas,share=My%20Share,user=ann", "smbfs", "smb://nas/My%20Share", "My Share"},
      {"afp-volume:host=mac,user=ann,volume=Backup", "afpfs", "afp://mac/Backup", "Backup"},
      {"ftp:host=10.0.0.2,port=2121", "ftp", "ftp://10.0.0.2:2121/", "10.0.0.2:2121"},
      {"ftps:host=10.0.0.2,port=990", "ftp", "ftps://10.0.0.2:990/", "10.0.0.2:990"},
      {"nfs:host=10.0.0.3,volume=%2Fexport", "nfs", "nfs://10.0.0.3/export", "10.0.0.3"},
      {"sftp:host=h,user=ann", "sftp", "", "h"},
      {"mtp:host=Phone", "mtp", "", "Phone"},
  };
  for (const auto& c : cases) {
    const auto share = parse_gvfs_share(c.folder);
    ASSERT_TRUE(share) << c.folder;
    EXPECT_EQ(share->fs_type, c.type) << c.folder;
    EXPECT_EQ(share->url, c.url) << c.folder;
    EXPECT_EQ(share->name, c.name) << c.folder;
    EXPECT_EQ(gvfs_share_name(c.folder), c.name) << c.folder;
  }
  for (const char* other : {"", "USBSTICK", ":host=h", "Dav:host=h", "dav:host", "dav:ssl=true",
                            "smb-share:server=nas", "afp-volume:host=mac"}) {
    EXPECT_EQ(parse_gvfs_share(other), std::nullopt) << other;
    EXPECT_EQ(gvfs_share_name(other), std::nullopt) << other;
  }
}

TEST(GvfsShares, TheFolderIsWhereGlibPutsTheRuntimeFolder) {
  test_support::ScopedEnv home("HOME", "/home/ann");
  {
    test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    test_support::ScopedEnv cache("XDG_CACHE_HOME", "/c");
    EXPECT_EQ(gvfs_folder(), "/run/user/1000/gvfs");
  }
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", "");
  {
    test_support::ScopedEnv cache("XDG_CACHE_HOME", "/c");
    EXPECT_EQ(gvfs_folder(), "/c/gvfs");
  }
  test_support::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  EXPECT_EQ(gvfs_folder(), "/home/ann/.cache/gvfs");
}

}  // namespace
}  // namespace tandemix::volumes
