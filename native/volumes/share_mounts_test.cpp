/*
 * Checks find_mount_for_url against a made-up mount table, so no real mount is needed. The fixture
 * creates real folders, because the search by name also requires the folder to exist, and the
 * table decides which of them count as network mounts.
 */
#include "volumes/share_mounts.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

using test_support::TempFolder;

// Two volume roots with share folders; which of them are mounted, and how, is in `mounts`.
class ShareMounts : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdir makes one level at a time, so "a" and "b" come before their subfolders. "a/plain"
    // stays out of the table: a folder that is no mount.
    for (const char* name : {"a", "b", "a/daten", "b/My Share", "a/Backup", "a/plain", "b/%FF"}) {
      ::mkdir((root_ / name).c_str(), 0755);
    }
    mounts_ = {
        {"/", {"/dev/sda1", "ext4"}},
        {root_ / "a/daten", {"//nas/daten", "smbfs"}},
        {root_ / "b/My Share", {"//nas/My Share", "smbfs"}},
        {root_ / "a/Backup", {"/dev/sdb1", "ext4"}},
        {root_ / "b/%FF", {"//nas/%FF", "cifs"}},
        {"/run/user/0/gvfs/dav:host=127.0.0.1,port=18081,ssl=false", {"http://127.0.0.1:18081/", "webdav"}},
        {"/mnt/dav", {"https://h/dav/", "webdav"}},
        {"/mnt/sshfs", {"sftp://h/x", "fuse.sshfs"}},
        {"/mnt/ftp", {"ftp://10.0.0.2/", "ftp"}},
    };
  }
  TempFolder root_;
  MountSources mounts_;
};

TEST_F(ShareMounts, FindTheShareBySourceThenByNetworkFolder) {
  const std::vector<std::string> roots = {root_ / "a", root_ / "b"};
  const struct {
    const char* url;
    std::optional<std::string> point;
  } cases[] = {
      {"http://127.0.0.1:18081", "/run/user/0/gvfs/dav:host=127.0.0.1,port=18081,ssl=false"},
      {"http://127.0.0.1:18081///", "/run/user/0/gvfs/dav:host=127.0.0.1,port=18081,ssl=false"},
      {"HTTPS://H/DAV", "/mnt/dav"},
      {"ftp://10.0.0.2/", "/mnt/ftp"},
      {"smb://nas/daten", root_ / "a/daten"},
      {"smb://other/daten/", root_ / "a/daten"},
      {"smb://nas/My%20Share", root_ / "b/My Share"},
      {"smb://nas/x/My%20Share?q#f", root_ / "b/My Share"},
      {"smb://nas/%FF", root_ / "b/%FF"},
      // A local disk of the share's name is not the share.
      {"smb://srv/Backup", std::nullopt},
      {"smb://srv/plain", std::nullopt},
      {"sftp://h/x", std::nullopt},
      {"smb://nas/a%2Fdaten", std::nullopt},
      {"smb://nas", std::nullopt},
      {"smb://", std::nullopt},
      {"daten", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(find_mount_for_url(c.url, mounts_, roots), c.point);
  }
}

// The table still lists the mount, so only the is_directory check can turn this match down.
TEST_F(ShareMounts, AMountPointWhoseFolderIsGoneIsNotAnswered) {
  ::rmdir((root_ / "a/daten").c_str());
  EXPECT_EQ(find_mount_for_url("smb://nas/daten", mounts_, {root_ / "a"}), std::nullopt);
}

}  // namespace
}  // namespace tandemix::volumes
