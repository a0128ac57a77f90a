#include "shell/cleanup.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "platform/mountinfo.h"
#include "remote/mount_registry.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using fakes::FakeProgram;
using fakes::TempFolder;
using test_support::ScopedEnv;

void touch(const std::string& path) { std::ofstream(path) << "x"; }

// An executable shell script with the body; answers its path.
std::string write_script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// What a script that appends "$*" to "$0.calls" was called with, one line per call.
std::string calls_of(const std::string& script) {
  std::ifstream in(script + ".calls");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One mountinfo line for a mount point (written as the kernel escapes it) and a type.
std::string mountinfo_line(const std::string& escaped_point, const std::string& type) {
  return "100 1 0:99 / " + escaped_point + " rw,relatime - " + type + " src rw\n";
}

std::vector<std::vector<std::string>> call_args(const FakeProgram& program) {
  std::vector<std::vector<std::string>> args;
  for (auto& call : program.calls()) args.push_back(call.args);
  return args;
}

// The data folder lives in a temporary folder; the unmount programs are recording fakes.
class CleanupTest : public ::testing::Test {
 protected:
  CleanupTest()
      : data_(tmp_.path() + "/data"),
        data_env_("XDG_DATA_HOME", data_),
        umount_(tmp_.path(), "umount"),
        fusermount_(tmp_.path(), "fusermount3"),
        umount_entry_(Program::Umount, umount_.path()),
        fusermount_entry_(Program::Fusermount3, fusermount_.path()) {
    remote::lock_mount_registry().records().clear();
  }
  ~CleanupTest() override { remote::lock_mount_registry().records().clear(); }

  std::string remote_dir() const { return data_ + "/Tandemix/Remote"; }
  std::string volumes() const { return remote_dir() + "/Volumes"; }

  TempFolder tmp_;
  std::string data_;
  ScopedEnv data_env_;
  FakeProgram umount_;
  FakeProgram fusermount_;
  ScopedProgramOverride umount_entry_;
  ScopedProgramOverride fusermount_entry_;
};

TEST_F(CleanupTest, LeftoverFoldersNotMountedAreRemovedWithoutUnmounting) {
  fs::create_directories(volumes() + "/Old Server");
  fs::create_directories(volumes() + "/full");
  touch(volumes() + "/full/file.txt");
  touch(volumes() + "/note.txt");
  fs::create_directories(tmp_.path() + "/outside");
  fs::create_directory_symlink(tmp_.path() + "/outside", volumes() + "/link");
  // Listed as mounted, but elsewhere: only mount points below the mount root matter.
  ScopedMountInfoOverride table(mountinfo_line("/", "ext4") +
                                mountinfo_line("/media/Old\\040Server", "nfs"));

  EXPECT_TRUE(clean_leftover_mounts());

  EXPECT_FALSE(fs::exists(volumes() + "/Old Server"));
  EXPECT_TRUE(fs::exists(volumes() + "/full/file.txt"));  // removal fails: it stays
  EXPECT_TRUE(fs::is_regular_file(volumes() + "/note.txt"));
  EXPECT_TRUE(fs::is_symlink(volumes() + "/link"));
  EXPECT_TRUE(fs::is_directory(tmp_.path() + "/outside"));
  EXPECT_TRUE(umount_.calls().empty());
  EXPECT_TRUE(fusermount_.calls().empty());
}

TEST_F(CleanupTest, MountRootIsCreatedWhenMissing) {
  ScopedMountInfoOverride table(mountinfo_line("/", "ext4"));
  EXPECT_TRUE(clean_leftover_mounts());
  EXPECT_TRUE(fs::is_directory(volumes()));
}

TEST_F(CleanupTest, LeftoverMountIsUnmountedThenRemovedInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string live = volumes() + "/Live Drive", stale = volumes() + "/stale";
  fs::create_directories(live);
  fs::create_directories(stale);
  ASSERT_EQ(mount("none", live.c_str(), "tmpfs", 0, "size=1m"), 0);
  touch(live + "/on-the-drive.txt");
  // The unmount program records its arguments and does the real work.
  const std::string umount = write_script(tmp_.path() + "/real-umount",
                                          "printf '%s\\n' \"$*\" >> \"$0.calls\"\n"
                                          "exec /usr/bin/umount \"$@\"\n");
  ScopedProgramOverride real(Program::Umount, umount);

  EXPECT_TRUE(clean_leftover_mounts());

  EXPECT_EQ(calls_of(umount), live + "\n");  // the stale folder was not unmounted
  EXPECT_FALSE(fs::exists(live));
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(CleanupTest, OnlyMountLogsAreDeleted) {
  fs::create_directories(remote_dir());
  const std::pair<std::string, bool> cases[] = {
      {"mount-1.log", true},       {"mount-abc.log", true},   {"mount-My Server 2.log", true},
      {"mount-\xff.log", true},    {"mount.log", false},      {"mount-1.txt", false},
      {"old-mount-1.log", false},  {"Mount-1.log", false},    {"mount-1.log.bak", false},
      {"known_hosts", false},
  };
  for (auto& [name, deleted] : cases) touch(remote_dir() + "/" + name);
  fs::create_directories(remote_dir() + "/mount-folder.log");

  delete_old_mount_logs();

  for (auto& [name, deleted] : cases) {
    EXPECT_EQ(fs::exists(remote_dir() + "/" + name), !deleted) << name;
  }
  EXPECT_TRUE(fs::is_directory(remote_dir() + "/mount-folder.log"));
}

TEST_F(CleanupTest, BlockedDataFolderSkipsBothStepsQuietly) {
  touch(data_);  // a file where the data folder should be: root cannot write through it either
  EXPECT_FALSE(clean_leftover_mounts());
  delete_old_mount_logs();
  EXPECT_TRUE(fs::is_regular_file(data_));
  EXPECT_TRUE(umount_.calls().empty());
}

// Start-up as a user who may not write the data folder: both steps are skipped, nothing fails.
TEST(CleanupUnprivileged, ReadOnlyDataFolderSkipsBothSteps) {
  if (!test_support::running_unprivileged()) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    TempFolder tmp;
    const std::string data = tmp.path() + "/data";
    fs::create_directories(data + "/Tandemix");  // owned by root, mode 0755
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_exec |
                                    fs::perms::others_exec);
    EXPECT_EQ(test_support::rerun_unprivileged("CleanupUnprivileged.ReadOnlyDataFolderSkipsBothSteps",
                                               {{"XDG_DATA_HOME", data}}),
              "");
    EXPECT_FALSE(fs::exists(data + "/Tandemix/Remote"));
    return;
  }
  ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
  EXPECT_FALSE(clean_leftover_mounts());
  delete_old_mount_logs();
}

// The real user's name from the password database, as the clean-up finds it.
std::string real_user_name() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_name ? entry->pw_name : "";
}

class ExitCleanupTest : public CleanupTest {
 protected:
  // Network mounts and local ones, some below the volume root.
  void use_table(const std::string& text) { table_.emplace(text); }
  void add_own_drive(const std::string& path) {
    remote::MountRecord record;
    record.mount_path = path;
    remote::lock_mount_registry().records().push_back(std::move(record));
  }
  std::optional<ScopedMountInfoOverride> table_;
  const std::string user_ = real_user_name();
  const std::string media_ = "/media/" + user_;
};

TEST_F(ExitCleanupTest, NothingToUnmountRunsNoProgram) {
  use_table(mountinfo_line("/", "ext4") + mountinfo_line("/media/ann/disk", "ext4") +
            mountinfo_line("/media/ann/stick", "vfat") +
            mountinfo_line("/home/ann/sshfs", "fuse.sshfs") + mountinfo_line("/net", "autofs"));
  unmount_all_on_exit();
  EXPECT_TRUE(umount_.calls().empty());
  EXPECT_TRUE(fusermount_.calls().empty());
}

// Only network mounts inside the user's volume folders and the drive folder are the program's
// to unmount; a share the system or an administrator mounted elsewhere stays.
TEST_F(ExitCleanupTest, NetworkMountsInsideOwnFoldersLongestFirstNothingElse) {
  ASSERT_FALSE(user_.empty());
  fs::create_directories(volumes());
  const std::string leftover = volumes() + "/Old";
  use_table(mountinfo_line("/", "nfs") + mountinfo_line("/home", "nfs4") +
            mountinfo_line("/mnt", "nfs") + mountinfo_line("/mnt/x", "cifs") +
            mountinfo_line("/media", "nfs") + mountinfo_line(media_, "nfs") +
            mountinfo_line(media_ + "x/share", "nfs") + mountinfo_line("/media/other/share", "nfs") +
            mountinfo_line("/srv/data", "nfs4") + mountinfo_line("/home/" + user_ + "/nfs", "nfs") +
            mountinfo_line(volumes(), "nfs") +
            mountinfo_line(media_ + "/a", "nfs") + mountinfo_line(media_ + "/disk", "ext4") +
            mountinfo_line(media_ + "/a/b", "nfs4") +
            mountinfo_line("/run/media/" + user_ + "/c", "cifs") +
            mountinfo_line(media_ + "/My\\040Share", "smb3") + mountinfo_line(leftover, "nfs"));
  unmount_all_on_exit();
  EXPECT_EQ(call_args(umount_), (std::vector<std::vector<std::string>>{
                                    {leftover},
                                    {media_ + "/My Share"},
                                    {"/run/media/" + user_ + "/c"},
                                    {media_ + "/a/b"},
                                    {media_ + "/a"},
                                }));
  EXPECT_TRUE(fusermount_.calls().empty());
}

// A busy share of the user's may hold open files: only the program's own drives are detached.
TEST_F(ExitCleanupTest, LazyFallbackOnlyForOwnDrives) {
  const std::string drive = volumes() + "/Drive", leftover = volumes() + "/Old";
  fs::create_directories(drive);
  add_own_drive(drive);
  use_table(mountinfo_line(media_ + "/a", "nfs") + mountinfo_line(drive, "nfs") +
            mountinfo_line(leftover, "cifs"));
  umount_.set_status(32);
  umount_.set_error("umount: target is busy.\n");
  unmount_all_on_exit();
  EXPECT_EQ(call_args(umount_), (std::vector<std::vector<std::string>>{
                                    {drive},
                                    {"-l", drive},
                                    {leftover},
                                    {media_ + "/a"},
                                }));
}

TEST_F(ExitCleanupTest, AMissingUnmountProgramStopsNothing) {
  use_table(mountinfo_line("/media/ann/a", "nfs") + mountinfo_line("/media/ann/bb", "cifs"));
  fs::create_directories(volumes() + "/A");
  remote::MountRecord record;
  record.mount_path = volumes() + "/A";
  remote::lock_mount_registry().records().push_back(std::move(record));
  ScopedProgramOverride missing(Program::Umount, tmp_.path() + "/no-such-program");
  unmount_all_on_exit();  // no path can be unmounted; nothing is reported, nothing throws
  EXPECT_TRUE(remote::lock_mount_registry().records().empty());  // own drives still forgotten
  EXPECT_FALSE(fs::exists(volumes() + "/A"));
  EXPECT_TRUE(umount_.calls().empty());
}

TEST_F(ExitCleanupTest, OwnDrivesAreForgottenEvenWhenNoLongerMounted) {
  use_table(mountinfo_line("/", "ext4"));
  fs::create_directories(volumes() + "/A");
  fs::create_directories(volumes() + "/B");
  touch(remote_dir() + "/mount-A.log");
  for (auto name : {"A", "B"}) {
    remote::MountRecord record;
    record.mount_path = volumes() + "/" + name;
    record.log_path = remote_dir() + "/mount-" + name + ".log";
    remote::lock_mount_registry().records().push_back(std::move(record));
  }
  unmount_all_on_exit();
  EXPECT_TRUE(remote::lock_mount_registry().records().empty());
  EXPECT_FALSE(fs::exists(volumes() + "/A"));
  EXPECT_FALSE(fs::exists(volumes() + "/B"));
  EXPECT_FALSE(fs::exists(remote_dir() + "/mount-A.log"));
  EXPECT_TRUE(umount_.calls().empty());  // not mount points: nothing to run
}

TEST_F(ExitCleanupTest, AnRcloneDriveUploadsWhatItHoldsBeforeItIsUnmountedInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  use_table(mountinfo_line("/", "ext4"));
  fs::create_directories(volumes() + "/Dav");
  ASSERT_EQ(mount("none", (volumes() + "/Dav").c_str(), "tmpfs", 0, "size=1m"), 0);
  remote::MountRecord record;
  record.mount_path = volumes() + "/Dav";
  record.rc = remote::RcControl{"http://127.0.0.1:1/", "user", "pass"};
  remote::lock_mount_registry().records().push_back(std::move(record));
  const std::string order = tmp_.path() + "/order";
  // The drive answers one file queued, then none.
  const std::string rclone = write_script(tmp_.path() + "/rclone",
                                          "echo \"rclone $*\" >> '" + order + "'\n"
                                          "if [ -f \"$0.asked\" ]; then n=0; else n=1; touch \"$0.asked\"; fi\n"
                                          "echo \"{\\\"diskCache\\\":{\\\"uploadsQueued\\\":$n,\\\"uploadsInProgress\\\":0}}\"\n");
  const std::string umount = write_script(tmp_.path() + "/umount-noted", "echo \"umount $*\" >> '" + order + "'\n");
  ScopedProgramOverride rclone_entry(Program::Rclone, rclone);
  ScopedProgramOverride umount_entry(Program::Umount, umount);
  unmount_all_on_exit();
  const std::string stats = "rclone rc --url http://127.0.0.1:1/ vfs/stats\n";
  std::ifstream in(order);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(seen.str(), stats + stats + "umount " + volumes() + "/Dav\n");
  EXPECT_TRUE(remote::lock_mount_registry().records().empty());
  umount2((volumes() + "/Dav").c_str(), MNT_DETACH);
}

TEST_F(ExitCleanupTest, OwnDrivesBeforeNetworkMountsInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string drive = volumes() + "/Drive";
  fs::create_directories(drive);
  ASSERT_EQ(mount("none", drive.c_str(), "tmpfs", 0, "size=1m"), 0);
  remote::MountRecord record;
  record.mount_path = drive;
  remote::lock_mount_registry().records().push_back(std::move(record));
  // Really unmounts the drive, pretends for the listed network share.
  const std::string umount = write_script(tmp_.path() + "/umount-some",
                                          "printf '%s\\n' \"$*\" >> \"$0.calls\"\n"
                                          "case \"$1\" in /media/*) exit 0;; esac\n"
                                          "exec /usr/bin/umount \"$@\"\n");
  ScopedProgramOverride some(Program::Umount, umount);
  use_table(mountinfo_line("/", "ext4") + mountinfo_line(media_ + "/share", "nfs"));

  unmount_all_on_exit();

  EXPECT_EQ(calls_of(umount), drive + "\n" + media_ + "/share\n");
  EXPECT_FALSE(fs::exists(drive));
  EXPECT_TRUE(remote::lock_mount_registry().records().empty());
}

// Real mounts stand in for network shares (the table names their type): one under /mnt, one in
// the user's volume folder, one in a folder whose name only starts with the user's name. The
// stand-in /mnt and /media are this namespace's own, so the machine's folders stay untouched.
TEST_F(ExitCleanupTest, OnlyTheShareInTheUsersVolumeFolderIsUnmountedInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ASSERT_FALSE(user_.empty());
  for (const char* root : {"/mnt", "/media"}) {
    ASSERT_EQ(mount("none", root, "tmpfs", 0, "size=1m"), 0) << root;
  }
  const std::string shares[] = {"/mnt/share", media_ + "x/share", media_ + "/share"};
  for (const std::string& share : shares) {
    fs::create_directories(share);
    ASSERT_EQ(mount("none", share.c_str(), "tmpfs", 0, "size=1m"), 0) << share;
  }
  const std::string umount = write_script(tmp_.path() + "/real-umount",
                                          "printf '%s\\n' \"$*\" >> \"$0.calls\"\n"
                                          "case \"$1\" in /mnt/*|/media/*) exec /usr/bin/umount \"$@\";; esac\n");
  ScopedProgramOverride real(Program::Umount, umount);
  std::string table = mountinfo_line("/", "nfs") + mountinfo_line("/mnt", "nfs") +
                      mountinfo_line("/media", "nfs");
  for (const std::string& share : shares) table += mountinfo_line(share, "nfs");
  use_table(table);

  unmount_all_on_exit();

  EXPECT_EQ(calls_of(umount), media_ + "/share\n");
  EXPECT_FALSE(remote::is_mount_point(media_ + "/share"));
  EXPECT_TRUE(remote::is_mount_point("/mnt/share"));
  EXPECT_TRUE(remote::is_mount_point(media_ + "x/share"));
}

// A user id without a password entry has no volume folder: neither "/media/" alone nor the id
// in digits may stand in for the name. The drive folder still counts.
TEST_F(ExitCleanupTest, WithoutAPasswordEntryOnlyTheDriveFolderCounts) {
  constexpr uid_t kNoEntry = 4242;
  const std::string id = std::to_string(kNoEntry);
  if (getuid() != kNoEntry) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to a user id without an entry";
    if (getpwuid(kNoEntry)) GTEST_SKIP() << "user id " << id << " has a password entry here";
    EXPECT_EQ(test_support::rerun_test({"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                                        "--clear-groups"},
                                       test_support::current_test_name(), {}),
              "");
    return;
  }
  const std::string leftover = volumes() + "/Old";
  use_table(mountinfo_line("/media/share", "nfs") + mountinfo_line("/media/" + id + "/share", "nfs") +
            mountinfo_line("/run/media/share", "nfs") + mountinfo_line(leftover, "nfs"));
  unmount_all_on_exit();
  EXPECT_EQ(call_args(umount_), (std::vector<std::vector<std::string>>{{leftover}}));
}

}  // namespace
}  // namespace tandemix
