/*
 * Checks which drive resolve_drive picks for a path, and what the Drive it returns then says. The
 * fixture registers drives in the registry that the one-argument resolve_drive copies, so each
 * test first adds its drives and then asks by path alone. The last test needs no registry and
 * compares the capabilities of each kind with a table.
 */
#include "drives/resolve_drive.h"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "../../tests/support/drive_record.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "remote/mount_registry.h"
#include "remote/remote_spec.h"

namespace tandemix::drives {
namespace {

namespace fs = std::filesystem;
using remote::RemoteProtocol;
using test_support::ScopedEnv;
using test_support::TempFolder;

// Registers drives with real folders below a mount root of their own, as the mount code leaves
// them; empty registry around every test.
class ResolveDriveTest : public ::testing::Test {
 protected:
  // The registry outlives a single test, so it is emptied on both sides: drives left by earlier
  // code cannot answer here, and these cannot answer later.
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }

  // Lies below the folder that data_ puts in XDG_DATA_HOME; the two must change together.
  std::string root() const { return tmp_.path() + "/data/Tandemix/Remote/Volumes"; }

  // The arguments choose the kind: object set gives object storage, Webdav or Smb an rclone drive,
  // Sftp an SFTP drive, and no protocol without object the program's own NFS. The string returned
  // serves the tests as the drive's expected root.
  std::string add(const std::string& folder, std::optional<RemoteProtocol> protocol, bool object = false) {
    return test_support::register_kind_record(folder, protocol, object);
  }

  // Must stay above data_, whose initialiser reads its path; members are built in the order of
  // declaration and destroyed in reverse.
  TempFolder tmp_;
  ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
};

// Two drives lie inside the Outer one, one of the same kind and one of another, so that the
// deepest match is tested both within and across kinds.
TEST_F(ResolveDriveTest, EveryKindAnswersForThePathsItsOwnLookupHolds) {
  const std::string objects = add(root() + "/Objects", std::nullopt, true);
  const std::string webdav = add(root() + "/Outer", RemoteProtocol::Webdav);
  const std::string smb = add(webdav + "/nested/Inner", RemoteProtocol::Smb);
  const std::string sftp = add(root() + "/Sftp", RemoteProtocol::Sftp);
  const std::string sftp_in_share = add(webdav + "/deep/Sftp", RemoteProtocol::Sftp);
  const std::string nfs = add(root() + "/Nfs", std::nullopt);
  const std::string local = tmp_.path() + "/home";
  fs::create_directories(local);
  // Drives are found through links too.
  fs::create_directory_symlink(objects, tmp_.path() + "/to-objects");
  // The table asks for "/to-sftp/x", where x does not exist: the link must be followed even when
  // the last part of the path is missing.
  fs::create_directory_symlink(sftp, tmp_.path() + "/to-sftp");

  const struct {
    const char* fact;
    std::string path;
    DriveKind kind;
    std::string root;
  } cases[] = {
      {"object-storage folder itself", objects, DriveKind::ObjectStorage, objects},
      {"object below a missing folder", objects + "/a/b.txt", DriveKind::ObjectStorage, objects},
      {"object-storage folder reached through a link", tmp_.path() + "/to-objects", DriveKind::ObjectStorage, objects},
      {"rclone drive", webdav + "/f.txt", DriveKind::RcloneServer, webdav},
      {"deeper rclone drive wins", smb + "/f.txt", DriveKind::RcloneServer, smb},
      {"outer drive beside the inner one", webdav + "/nested/other", DriveKind::RcloneServer, webdav},
      {"sftp drive", sftp + "/a/b", DriveKind::SftpServer, sftp},
      {"deeper drive of another kind wins", sftp_in_share + "/f", DriveKind::SftpServer, sftp_in_share},
      {"sftp drive folder with a trailing slash", sftp + "/", DriveKind::SftpServer, sftp},
      {"own nfs drive", nfs + "/x", DriveKind::OwnNfs, nfs},
      {"name that only starts like a drive", root() + "/OuterX/f", DriveKind::Local, ""},
      {"the mount root", root(), DriveKind::Local, ""},
      {"local folder", local, DriveKind::Local, ""},
      {"missing file reached through a link", tmp_.path() + "/to-sftp/x", DriveKind::SftpServer, sftp},
  };
  // Each row takes a fresh copy of the registry. Inner/f.txt lies in both Outer and Inner and the
  // deeper Inner answers, while nested/other lies in Outer alone. OuterX shares only leading
  // letters with Outer, so it is local and its root is empty.
  for (const auto& c : cases) {
    const Drive drive = resolve_drive(c.path);
    EXPECT_EQ(drive.kind(), c.kind) << c.fact;
    EXPECT_EQ(drive.root(), c.root) << c.fact;
  }
}

TEST_F(ResolveDriveTest, RecordsCarryWhatTheKindsCodeNeeds) {
  const std::string objects = add(root() + "/Objects", std::nullopt, true);
  const std::string smb = add(root() + "/Share", RemoteProtocol::Smb);
  const std::string sftp = add(root() + "/Sftp", RemoteProtocol::Sftp);

  const Drive on_objects = resolve_drive(objects + "/dir/file");
  // An ASSERT, because the lines below dereference the pointer; the test stops here if it is null.
  ASSERT_NE(on_objects.object_storage(), nullptr);
  EXPECT_EQ(on_objects.object_storage()->descriptor, "s3://p1");
  // The record carries the path that was asked for, not just the drive's folder.
  EXPECT_EQ(on_objects.object_storage()->path, objects + "/dir/file");
  EXPECT_EQ(on_objects.object_storage()->profile.id, "p1");
  // A Drive holds one record, so the accessors of the other kinds answer null.
  EXPECT_EQ(on_objects.rclone_server(), nullptr);

  const Drive on_share = resolve_drive(smb + "/f");
  ASSERT_NE(on_share.rclone_server(), nullptr);
  EXPECT_EQ(on_share.rclone_server()->spec.protocol, RemoteProtocol::Smb);
  EXPECT_EQ(on_share.object_storage(), nullptr);

  const Drive on_sftp = resolve_drive(sftp + "/f");
  ASSERT_NE(on_sftp.sftp_server(), nullptr);
  EXPECT_EQ(on_sftp.sftp_server()->spec.host, "Sftp");
  EXPECT_EQ(on_sftp.rclone_server(), nullptr);
}

TEST_F(ResolveDriveTest, ObjectStorageIsAskedBeforeTheServerDrives) {
  // A server drive registered around an object-storage folder: object storage answers, as
  // every command asked it first.
  const std::string share = add(root() + "/Share", RemoteProtocol::Webdav);
  // Registered after the share, yet it answers: resolve_drive searches all records for object
  // storage before it looks at the other drives.
  const std::string objects = add(share + "/Objects", std::nullopt, true);
  EXPECT_EQ(resolve_drive(objects + "/f").kind(), DriveKind::ObjectStorage);
  // Beside the Objects folder the first search finds nothing, and the second finds the share
  // around it.
  EXPECT_EQ(resolve_drive(share + "/f").kind(), DriveKind::RcloneServer);
}

// With no records resolve_drive returns the local drive before it looks at the path, so even an
// empty path gets an answer.
TEST_F(ResolveDriveTest, EmptyRegistryMeansLocal) {
  EXPECT_EQ(resolve_drive("/").kind(), DriveKind::Local);
  EXPECT_EQ(resolve_drive(tmp_.path()).kind(), DriveKind::Local);
  EXPECT_EQ(resolve_drive("").kind(), DriveKind::Local);
}

// Every flag is written out, those left to the defaults too, so a changed default in
// DriveCapabilities fails here as well.
TEST(DriveCapabilitiesTest, EachKindSaysWhatItCanDo) {
  const struct {
    DriveKind kind;
    bool keeps_empty_folders, has_trash, renames_in_place, is_remote, needs_login;
  } cases[] = {
      {DriveKind::Local, true, true, true, false, false},
      {DriveKind::ObjectStorage, false, false, false, true, true},
      {DriveKind::RcloneServer, true, false, true, true, true},
      {DriveKind::SftpServer, true, false, true, true, true},
      {DriveKind::OwnNfs, true, false, true, true, false},
  };
  for (const auto& c : cases) {
    const DriveCapabilities can = capabilities_of(c.kind);
    // A scoped enum has no stream output of its own; the failure message shows its number, such as
    // 1 for ObjectStorage.
    const int kind = static_cast<int>(c.kind);
    EXPECT_EQ(can.keeps_empty_folders, c.keeps_empty_folders) << kind;
    EXPECT_EQ(can.has_trash, c.has_trash) << kind;
    EXPECT_EQ(can.renames_in_place, c.renames_in_place) << kind;
    EXPECT_EQ(can.is_remote, c.is_remote) << kind;
    EXPECT_EQ(can.needs_login, c.needs_login) << kind;
  }
}

}  // namespace
}  // namespace tandemix::drives
