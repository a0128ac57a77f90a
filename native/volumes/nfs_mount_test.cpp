#include "volumes/nfs_mount.h"

#include "volumes/nfs_gvfs_mount.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/rerun_test.h"
#include "core/error_text.h"
#include "platform/program_paths.h"
#include "remote/drive_folders.h"
#include "remote/mount_remote.h"
#include "remote/remote_mounts.h"
#include "remote/remote_test_support.h"

namespace tandemix::volumes {
namespace {

// Set only in the rerun child of the access test, which tells that child to run the test body
// instead of starting another rerun.
constexpr const char* kDacDroppedVariable = "TANDEMIX_TEST_DAC_DROPPED";

// Mounts as root in a private mount namespace with a stand-in mount(8) that can really mount a
// tmpfs on the drive folder; the folder checks, listing, unmounting and removal are real.
class NfsMountTest : public remote::testing::RemoteDriveTest {
 protected:
  void SetUp() override {
    RemoteDriveTest::SetUp();
    std::filesystem::create_directories(volumes());
  }
  static NfsSpec request(std::string path = "/export") {
    NfsSpec s;
    s.host = "127.0.0.1";
    s.path = std::move(path);
    s.security = NfsSecurity::Sys;
    s.allow_insecure = true;
    return s;
  }
  // The stand-in mounts a tmpfs with these options before it answers.
  void serve_tmpfs(const std::string& options = "") const {
    // The file's presence asks for the mount and its text gives the options, so an empty file
    // still means "mount". It stays until removed, which matters to tests that call mount_nfs more
    // than once.
    std::ofstream(fake_.path() + ".tmpfs") << options;
  }
  std::string fake_calls_log() const { return fake_.path() + ".log"; }
  // Checks disk and memory separately, since a folder could outlive its record or a record its
  // folder.
  bool leaves_nothing() const { return drive_folders().empty() && remote::copy_mount_records().empty(); }

  test_support::TempFolder bin_;
  fakes::FakeProgram fake_{bin_.path(), "mount", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/mount"};
  ScopedProgramOverride mount_{Program::Mount, fake_.path()};
};

// Follows one drive from request to removal, then adds a second drive of the same export to show
// how names that collide are told apart.
TEST_F(NfsMountTest, MountsListsAndUnmountsADrive) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  serve_tmpfs();
  Result<std::string> folder = mount_nfs(request());
  ASSERT_TRUE(folder) << folder.error().text();
  EXPECT_EQ(folder.value(), volumes() + "/export");
  ASSERT_EQ(fake_.calls().size(), 1u);
  EXPECT_EQ(fake_.calls()[0].args, (std::vector<std::string>{"-t", "nfs", "-o", "noresvport,sec=sys",
                                                             "127.0.0.1:/export", volumes() + "/export"}));
  EXPECT_TRUE(std::filesystem::exists(folder.value() + "/file.txt"));
  const auto records = remote::copy_mount_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].label, "export");
  EXPECT_EQ(records[0].descriptor, "nfs://127.0.0.1/export");
  // mount_nfs fills only path, label and descriptor; the other fields of the record must keep
  // their empty defaults.
  EXPECT_TRUE(records[0].rc_socket_path.empty());
  EXPECT_TRUE(records[0].log_path.empty());
  EXPECT_FALSE(records[0].spec || records[0].home_path || records[0].object_storage ||
               records[0].obscured_password || records[0].askpass_path || records[0].helper);
  const auto listed = remote::list_remote_mounts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, folder.value());

  // The first drive still holds "export", so the same request gets "export 2". Folder and label
  // must agree, as both come from create_mount_dir.
  Result<std::string> again = mount_nfs(request());
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again.value(), volumes() + "/export 2");
  EXPECT_EQ(remote::copy_mount_records().at(1).label, "export 2");

  for (const std::string& drive : {folder.value(), again.value()}) {
    ASSERT_TRUE(remote::unmount_remote(drive)) << drive;
    EXPECT_FALSE(std::filesystem::exists(drive)) << drive;
  }
  EXPECT_TRUE(leaves_nothing());
}

TEST_F(NfsMountTest, FailuresLeaveNoFolderAndNoRecord) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  struct Case {
    std::string err;
    int status;
    bool mounts;
    std::string key;
  };
  const Case cases[] = {
      {"mount_nfs: can't mount: Operation not permitted\n", 32, false, "err.nfs.privilegedPort"},
      {"mount_nfs: RPC Prog. Not Avail\n", 32, false, "err.nfs.versionUnavailable"},
      {"mount.nfs: access denied by server while mounting 127.0.0.1:/export\n", 32, false, "err.nfs.notExported"},
      {"mount_nfs: RPC: Authentication error\n", 32, false, "err.nfs.authentication"},
      {"mount_nfs: RPC timed out\n", 32, false, "err.nfs.transport"},
      {"mount.nfs: mounting failed, reason given by server: No such file or directory\n", 32, false,
       "err.nfs.noSuchExport"},
      {"mount_nfs: can't resolve nas\n", 32, false, "err.nfs.unknownHost"},
      {"mount_nfs: Operation timed out\n", 32, false, "err.nfs.unreachable"},
      {"mount.nfs: Connection refused\n", 32, false, "err.nfs.unreachable"},
      {"mount.nfs: Failed to resolve server nas: Name or service not known\n", 32, false, "err.nfs.unknownHost"},
      {"mount.nfs: requested NFS version or transport protocol is not supported\n", 32, false,
       "err.nfs.versionUnavailable"},
      {"mount.nfs: No such device\n", 32, false, key_text("err.nfs.generic", {"mount.nfs: No such device"})},
      {"", 0, false, "err.nfs.generic\x1f"},                         // success claimed, nothing mounted
      {"mount.nfs: \xff\xfe Connection refused", 32, false, "err.nfs.generic\x1f"},  // not UTF-8: empty
      {"mount.nfs: Connection refused\n", 1, true, "err.nfs.unreachable"},          // mounted, then failed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    fake_.set_error(c.err);
    fake_.set_status(c.status);
    std::filesystem::remove(fake_.path() + ".tmpfs");
    if (c.mounts) serve_tmpfs();
    Result<std::string> folder = mount_nfs(request());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), c.key);
    EXPECT_TRUE(leaves_nothing());
  }
}

TEST_F(NfsMountTest, AHangingMountIsKilledAtTheDeadline) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  fake_.hold();
  // The plain hang has to come first: serve_tmpfs is not undone in this loop, so a later pass
  // would mount as well.
  for (const bool mounts : {false, true}) {
    SCOPED_TRACE(mounts ? "mounted, then hangs" : "hangs");
    if (mounts) serve_tmpfs();
    // Only the deadline is shortened; the poll interval and the unmount limit keep their defaults
    // of 100 ms and 15 s.
    Result<std::string> folder = mount_nfs(request(), NfsMountLimits{std::chrono::seconds(1)});
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), "err.nfs.timeout");
    EXPECT_TRUE(leaves_nothing());
    // The stand-in's process (sleeping by then) has been killed and reaped.
    std::ifstream pid_file(fake_.path() + ".pid");
    std::string pid;
    ASSERT_TRUE(std::getline(pid_file, pid));
    // A killed process that nobody waited for would still have its /proc entry as a zombie, so a
    // missing entry proves the reaping too.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + pid)) << pid;
  }
}

// A server that stops answering can hang umount as well: the folder is then detached lazily,
// so the answer still comes and nothing is left in the mount table.
TEST_F(NfsMountTest, AHangingUnmountIsDetached) {
  // Every program on the way out is replaced: mount hangs after mounting, umount hangs and
  // fusermount3 refuses. What remains is the umount2 call in discard, which needs no program.
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  fakes::FakeProgram umount(bin_.path(), "umount");
  umount.hold();
  ScopedProgramOverride hanging_umount(Program::Umount, umount.path());
  fakes::FakeProgram fusermount(bin_.path(), "fusermount3");  // FUSE's unmount refuses: not a FUSE mount
  fusermount.set_status(1);
  ScopedProgramOverride refusing_fusermount(Program::Fusermount3, fusermount.path());
  fake_.hold();
  serve_tmpfs();
  const std::string folder = volumes() + "/export";
  // One second each for mount and umount keeps the test short; with the defaults the two limits
  // would add up to 45 seconds.
  Result<std::string> answer =
      mount_nfs(request(), NfsMountLimits{std::chrono::seconds(1), std::chrono::milliseconds(100), std::chrono::seconds(1)});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), "err.nfs.timeout");
  // One call shows that the ordinary unmount was tried before the lazy detach.
  EXPECT_EQ(umount.calls().size(), 1u);
  EXPECT_FALSE(remote::is_mount_point(folder));
  EXPECT_TRUE(leaves_nothing());
}

TEST_F(NfsMountTest, AMissingMountProgramIsASpawnError) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ScopedProgramOverride missing(Program::Mount, bin_.path() + "/no-such-mount");
  Result<std::string> folder = mount_nfs(request());
  ASSERT_FALSE(folder);
  // rfind with position 0 is a test for the prefix. The detail after the separator is the system's
  // wording, so the next check only asks that there is some.
  EXPECT_EQ(folder.error().text().rfind("err.nfs.spawn\x1f", 0), 0u) << folder.error().text();
  EXPECT_GT(folder.error().text().size(), std::string("err.nfs.spawn\x1f").size());
  EXPECT_TRUE(leaves_nothing());
}

// Root without the capabilities that pass over file permissions sees what any user would.
TEST_F(NfsMountTest, AShareThatDeniesListingNamesItsOwnerAndMode) {
  // The first pass only starts the test again in a child with a private namespace and fewer
  // capabilities; an empty answer from rerun_test means that the child passed.
  if (!std::getenv(kDacDroppedVariable)) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount and drop capabilities";
    // The bounding set limits what root regains on exec, so the child keeps uid 0 and can still
    // mount, but permission bits now apply to it.
    EXPECT_EQ(test_support::rerun_test({"/usr/bin/unshare", "--mount", "--propagation", "private",
                                        "/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"},
                                       test_support::current_test_name(),
                                       {{test_support::kParentMountNsVariable, test_support::mount_namespace_id()},
                                        {kDacDroppedVariable, "1"}}),
              "");
    return;
  }
  ASSERT_TRUE(test_support::in_private_mount_namespace());
  // The root of this tmpfs belongs to user and group 1000 with mode 0700. The caller is uid 0, so
  // the bits for others count, which are 0, and opendir fails. stat needs no permission on the
  // folder itself, so owner and mode are still known.
  serve_tmpfs("uid=1000,gid=1000,mode=0700");
  Result<std::string> folder = mount_nfs(request());
  ASSERT_FALSE(folder);
  // The literals are split because a hex escape takes every hex digit that follows: written in one
  // piece, the digits of 1000 would become part of the escape.
  EXPECT_EQ(folder.error().text(), "err.nfs.noAccessDetails\x1f" "1000\x1f" "1000\x1f" "700\x1f" "0");
  EXPECT_TRUE(leaves_nothing());
}

TEST_F(NfsMountTest, RefusalsOfThisSystemStartNothing) {
  // Krb5 with consent passes nfs_check_error, so the refusal must come from nfs_system_refusal,
  // which mount_nfs asks before it makes a folder.
  NfsSpec realm = request();
  realm.security = NfsSecurity::Krb5;
  realm.realm = "EXAMPLE.LOCAL";
  Result<std::string> refused = mount_nfs(realm);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "err.nfs.generic\x1f" "Die Wahl eines Kerberos-Realms ist auf diesem System nicht verfügbar; lassen Sie das Feld leer");
  EXPECT_FALSE(std::filesystem::exists(fake_calls_log()));
  EXPECT_TRUE(leaves_nothing());
}

// Without root mount(8) cannot mount NFS: the request goes to GVfs (here without the GUI's
// hooks, so it ends there), and what GVfs cannot do is refused first.
TEST_F(NfsMountTest, WithoutRootMountIsNeverStartedAndGvfsIsAsked) {
  // Run as root, the test repeats itself as an ordinary user and reports that child's result; only
  // the unprivileged pass goes on below.
  if (!test_support::running_unprivileged()) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    EXPECT_EQ(test_support::rerun_unprivileged(test_support::current_test_name()), "");
    return;
  }
  serve_tmpfs();
  Result<std::string> refused = mount_nfs_export(request(), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "err.nfs.spawn\x1f" "GIO ist nicht bereit");
  // NFS 4 with sys security passes the checks, so what stops it is the limit of the GVfs client.
  NfsSpec v4 = request();
  v4.version = NfsVersion::V4;
  refused = mount_nfs_export(v4, nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "err.nfs.generic\x1f" "Ohne Administratorrechte oder NFS-Client im Kernel bindet Tandemix NFS-Freigaben "
            "über GVfs ein (NFS 3 über TCP, ohne Kerberos); nicht möglich ist dabei: NFS 4");
  EXPECT_FALSE(std::filesystem::exists(fake_calls_log()));
  EXPECT_TRUE(drive_folders().empty());
}

// The machine's own mount(8): the kernel here has no NFS client, so the mount fails and is
// reported as mount.nfs words it.
TEST(NfsRealMount, AKernelWithoutNfsClientAnswersNoSuchDevice) {
  {
    std::ifstream filesystems("/proc/filesystems");
    std::string line;
    while (std::getline(filesystems, line)) {
      if (line.find("\tnfs") != std::string::npos) GTEST_SKIP() << "this kernel has an NFS client: " << line;
    }
  }
  // The expected wording comes from the mount.nfs helper, so without it the test would compare
  // against another message.
  if (access("/sbin/mount.nfs", X_OK) != 0) GTEST_SKIP() << "nfs-common is not installed (no /sbin/mount.nfs)";
  if (geteuid() != 0) GTEST_SKIP() << "NFS mounts need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // This test has no fixture: the registry is emptied by hand and the data folder is moved to a
  // temporary one, so the checks at the end see only what this run left.
  remote::lock_mount_registry().records().clear();
  test_support::TempFolder tmp;
  test_support::ScopedEnv data("XDG_DATA_HOME", tmp.path());
  NfsSpec s;
  s.host = "127.0.0.1";
  s.path = "/export";
  s.security = NfsSecurity::Sys;
  s.allow_insecure = true;
  Result<std::string> folder = mount_nfs(s);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text(), "err.nfs.generic\x1f" "mount.nfs: No such device");
  EXPECT_TRUE(remote::copy_mount_records().empty());
  std::error_code ec;
  // With an error code is_empty answers false for a missing folder, so this passes only if the
  // volumes folder was made and the drive's folder in it is gone again.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path() + "/Tandemix/Remote/Volumes", ec));
}

}  // namespace
}  // namespace tandemix::volumes
