// SFTP drives through sshfs against `rclone serve sftp` on 127.0.0.1, in private mount namespaces.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/rerun_test.h"
#include "remote/host_keys.h"
#include "remote/known_hosts.h"
#include "remote/mount_remote.h"
#include "remote/remote_mounts.h"
#include "remote/remote_test_support.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using testing::cmdline_of;
using testing::group_members;

// Each test mounts a server as an SFTP drive and checks what a working mount, a refusal, a timeout
// and a busy unmount leave behind: folder, mount record, askpass script and log. The usual order
// is start_server(), then trust(), then mount_remote(); without trust() the mount ends with
// err.remote.hostKeyUnknown. server_ is the shared state: port() and sftp() read it, so they need
// a started server. Two tests do without it and use a silent listener or fake programs instead.
class SftpMountTest : public testing::RemoteDriveTest {
 protected:
  void start_server(const std::string& key_name) {
    // The port is read before stop(), so a second call starts on the port of the first. Known
    // hosts are looked up by host and port; on a fresh port a new key would count as unknown, not
    // as changed.
    const int port = server_.port() ? server_.port() : free_tcp_port();
    server_.stop();
    server_ = serve_rclone_sftp(tmp_ / "files", "ann", "s3cret pw", make_ssh_key(tmp_ / key_name, "ed25519"), port);
    ASSERT_TRUE(server_.ok()) << server_.log();
  }
  // Reads the keys that the running server presents and accepts exactly their fingerprints, so it
  // works only after start_server().
  void trust() {
    auto keys = remote_host_keys("127.0.0.1", port());
    ASSERT_TRUE(keys) << keys.error().text();
    ASSERT_TRUE(remote_trust_host("127.0.0.1", port(), keys.value().fingerprints));
  }
  int port() const { return server_.port(); }
  RemoteSpec sftp() const { return spec(RemoteProtocol::Sftp, port()); }

  BackgroundServer server_;
};

TEST_F(SftpMountTest, MountsListsAndUnmountsLeavingNothingBehindInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  start_server("host_key");
  std::ofstream(tmp_ / "files/hello.txt") << "hi";
  trust();
  RemoteSpec s = sftp();
  // The surrounding spaces must be gone in the folder, the record's label and the log's name; the
  // space inside stays.
  s.label = "  My Server  ";
  auto mounted = mount_remote(s, "s3cret pw", false);
  ASSERT_TRUE(mounted) << mounted.error().text();
  EXPECT_EQ(mounted.value(), volumes() + "/My Server");
  // The file was written into the served folder, so finding it below the drive shows that the
  // mount reaches the server and is not just an empty folder.
  EXPECT_TRUE(fs::exists(mounted.value() + "/hello.txt"));

  // A copy, so r still names the askpass script and the log after the unmount has dropped the
  // record; the checks at the end depend on that.
  const auto records = copy_mount_records();
  ASSERT_EQ(records.size(), 1u);
  const MountRecord& r = records[0];
  EXPECT_EQ(r.label, "My Server");
  EXPECT_EQ(r.descriptor, "sftp://ann@127.0.0.1:" + std::to_string(port()));
  EXPECT_EQ(r.log_path, support() + "/mount-My Server.log");
  EXPECT_TRUE(r.askpass_path && fs::exists(*r.askpass_path));
  EXPECT_FALSE(r.obscured_password);
  EXPECT_EQ(r.spec, s);
  ASSERT_TRUE(r.helper);
  // The whole process group is searched because sshfs runs ssh as a child, and command lines can
  // be read by other processes.
  for (pid_t pid : group_members(r.helper->pid())) {
    EXPECT_EQ(cmdline_of(pid).find("s3cret"), std::string::npos) << cmdline_of(pid);
  }
  EXPECT_EQ(list_remote_mounts().size(), 1u);

  ASSERT_TRUE(unmount_remote(mounted.value()));
  EXPECT_TRUE(copy_mount_records().empty());
  EXPECT_FALSE(fs::exists(*r.askpass_path));
  EXPECT_FALSE(fs::exists(r.log_path));
  EXPECT_TRUE(drive_folders().empty());
  EXPECT_TRUE(list_remote_mounts().empty());
}

TEST_F(SftpMountTest, RefusalsLeaveNoFolderInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  start_server("host_key");
  auto unknown = mount_remote(sftp(), "s3cret pw", false);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "err.remote.hostKeyUnknown");
  EXPECT_TRUE(drive_folders().empty()) << "refused before any folder is made";

  // With the host key accepted, the next attempt gets as far as the login, so the wrong password
  // is what stops it.
  trust();
  auto wrong = mount_remote(sftp(), "wrong", false);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "err.remote.auth");
  EXPECT_TRUE(drive_folders().empty());

  // trust() is not called again: the known hosts must still hold the first key for this to end as
  // hostKeyChanged.
  start_server("rotated_key");  // the same port, another key
  auto changed = mount_remote(sftp(), "s3cret pw", false);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text(), "err.remote.hostKeyChanged");
  EXPECT_TRUE(drive_folders().empty());
  EXPECT_TRUE(copy_mount_records().empty());
  // No askpass script outlives a failed mount.
  for (const auto& e : fs::directory_iterator(support())) {
    // Searching backwards from position 0 can match only at the start of the name, so npos means
    // that it lacks this prefix.
    EXPECT_EQ(e.path().filename().string().rfind("sshfs-askpass-", 0), std::string::npos) << e.path();
  }
}

TEST_F(SftpMountTest, AServerThatNeverAnswersTheLoginIsGivenUpWithoutADeadMountInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  RawListener silent(false);
  // Known, so that the mount starts; the server accepts the connection and then says nothing.
  std::ofstream(known_hosts_file().value()) << "[127.0.0.1]:" << silent.port() << " ssh-ed25519 AAAA\n";
  MountLimits limits;
  // Cuts the wait for the folder to become a mount from 45 s to 1.5 s; the probe limit concerns
  // rclone and stays.
  limits.ready = std::chrono::milliseconds(1500);
  auto never = mount_remote(spec(RemoteProtocol::Sftp, silent.port()), "pw", false, limits);
  ASSERT_FALSE(never);
  EXPECT_EQ(never.error().text(), "err.remote.mountTimeout");
  EXPECT_TRUE(drive_folders().empty());
  EXPECT_TRUE(copy_mount_records().empty());
  // A mount whose server is silent still stands in mountinfo, even where looking at the folder
  // would fail or hang.
  EXPECT_EQ(testing::read_text("/proc/self/mountinfo").find(volumes()), std::string::npos);
}

TEST_F(SftpMountTest, AnOpenFileKeepsTheDriveAndAForeignPathIsNotOursInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  start_server("host_key");
  std::ofstream(tmp_ / "files/open.txt") << "x";
  trust();
  auto mounted = mount_remote(sftp(), "s3cret pw", false);
  ASSERT_TRUE(mounted) << mounted.error().text();
  // The open descriptor keeps the file system in use, so the unmount fails and must leave mount
  // and record in place. It is closed before the last unmount, which then succeeds.
  const int fd = open((mounted.value() + "/open.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Status busy = unmount_remote(mounted.value());
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().text(), "err.remote.busy");
  EXPECT_EQ(copy_mount_records().size(), 1u);
  EXPECT_TRUE(is_mount_point(mounted.value()));
  close(fd);

  Status foreign = unmount_remote(tmp_ / "files");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().text(), "err.remote.notOurs");
  EXPECT_EQ(unmount_remote(volumes()).error().text(), "err.remote.notOurs") << "the mount root itself";
  EXPECT_TRUE(unmount_remote(mounted.value()));
}

TEST_F(SftpMountTest, AnIPv6HostAndAnEmptyPathGiveTheServerRootInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // rclone serves on 127.0.0.1 only; sshfs's own arguments are what is checked here.
  const std::string fake_dir = tmp_ / "fakes";
  fs::create_directories(fake_dir);
  fakes::FakeProgram sshfs(fake_dir, "sshfs");
  sshfs.record_env({"SSH_ASKPASS_REQUIRE", "DISPLAY", "TANDEMIX_SSHFS_PASSWORD"});
  // The fake exits at once with an error, which ends the mount after its arguments and environment
  // are recorded.
  sshfs.set_status(1);
  sshfs.set_error("read: Connection reset by peer\n");
  ScopedProgramOverride entry(Program::Sshfs, sshfs.path());
  // Answers the known hosts lookup as found, so that the mount gets as far as starting sshfs.
  fakes::FakeProgram keygen(fake_dir, "ssh-keygen");
  keygen.set_output("# Host ::1 found: line 1\n::1 ssh-ed25519 AAAA\n");
  ScopedProgramOverride lookup(Program::SshKeygen, keygen.path());
  RemoteSpec s = spec(RemoteProtocol::Sftp, 22);
  s.host = "[::1]";
  // Without a port in the spec, the expected arguments show the default, 22.
  s.port.reset();
  auto failed = mount_remote(s, "pw", false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "err.remote.mountFailed");
  const auto calls = sshfs.calls();
  ASSERT_EQ(calls.size(), 1u);
  // The literal stands for two backslashes before the space in "data home": FUSE's option parser
  // takes one away, and the other keeps ssh from splitting the path there. In the folder name each
  // bracket and colon becomes a dash, so [::1] gives ---1-.
  const std::vector<std::string> expected = {
      "-f", "-p", "22", "-o", "StrictHostKeyChecking=yes",
      "-o", "UserKnownHostsFile=" + tmp_.path() + "/data\\\\ home/Tandemix/Remote/known_hosts",
      "-o", "GlobalKnownHostsFile=/dev/null", "-o", "reconnect", "-o", "dcache_timeout=1", "-o", "entry_timeout=1",
      "-o", "attr_timeout=1", "-o", "auto_cache", "-o", "workaround=createmode", "--", "ann@[::1]:/",
      volumes() + "/---1-"};  // the display name is the host, made a folder name
  EXPECT_EQ(calls[0].args, expected);
  // With "force", ssh asks the askpass program even when it has a terminal; older ssh versions
  // look for DISPLAY before they use one.
  EXPECT_EQ(calls[0].env, (std::map<std::string, std::string>{{"SSH_ASKPASS_REQUIRE", "force"},
                                                              {"DISPLAY", "tandemix-sshfs"},
                                                              {"TANDEMIX_SSHFS_PASSWORD", "pw"}}));
  EXPECT_TRUE(drive_folders().empty());
}

}  // namespace
}  // namespace tandemix::remote
