// Drives served by an rclone mount, against `rclone serve webdav` over HTTPS, ftp-srv and fakes
// of an SMB server, in private mount namespaces.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/rerun_test.h"
#include "remote/mount_remote.h"
#include "remote/rclone_rc.h"
#include "remote/rclone_remote_lookup.h"
#include "remote/remote_mounts.h"
#include "remote/remote_test_support.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using testing::cmdline_of;
using testing::group_members;
using testing::names_in;
using testing::read_text;

// WebDAV tests call start_webdav first, since webdav() takes the port of the running server_. The
// FTP and fake rclone tests leave server_ unstarted and build their own description of the server.
class RcloneMountTest : public testing::RemoteDriveTest {
 protected:
  // The certificate is made first, in the same folder that the server is then handed. The ASSERT
  // macros leave only this helper, so a test goes on to its next line after a failure here.
  void start_webdav() {
    ASSERT_TRUE(make_tls_certificate(tmp_.path()));
    server_ = serve_rclone_webdav(tmp_ / "dav", "ann", "s3cret pw", tmp_.path());
    ASSERT_TRUE(server_.ok()) << server_.log();
  }
  RemoteSpec webdav() const { return spec(RemoteProtocol::Webdav, server_.port()); }

  BackgroundServer server_;
  // rclone reads its --ca-cert option from this variable, which makes it accept the test's own
  // certificate. The path is set before the file exists; start_webdav writes the file before
  // rclone runs.
  ScopedEnv ca_{"RCLONE_CA_CERT", tmp_ / "cert.pem"};
};

TEST_F(RcloneMountTest, WebdavOverHttpsMountsAndWhatIsWrittenIsOnTheServerWhenUnmountedInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  start_webdav();
  // Written straight into the server's folder, so seeing it through the mount proves that the
  // listing came from the server.
  std::ofstream(tmp_ / "dav/there.txt") << "x";
  auto mounted = mount_remote(webdav(), "s3cret pw", false);
  ASSERT_TRUE(mounted) << mounted.error().text() << read_text(support() + "/mount-127.0.0.1.log");
  EXPECT_EQ(names_in(mounted.value()), std::vector<std::string>{"there.txt"});

  // r below refers into this local copy, so it stays valid even after the unmount has erased the
  // registry's own record.
  const auto records = copy_mount_records();
  ASSERT_EQ(records.size(), 1u);
  const MountRecord& r = records[0];
  ASSERT_TRUE(r.rc);
  EXPECT_EQ(r.rc->url.rfind("http://127.0.0.1:", 0), 0u);
  ASSERT_TRUE(r.obscured_password);
  EXPECT_FALSE(r.askpass_path);
  // The helper leads its own process group, so its pid is also the group's id and processes it
  // started are searched too. The first word of the password is enough to find it, whole or split
  // at its space.
  for (pid_t pid : group_members(r.helper->pid())) {
    const std::string line = cmdline_of(pid);
    for (const std::string& secret : {std::string("s3cret"), *r.obscured_password, r.rc->user, r.rc->pass}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  // No file "x" was ever made on the drive: the look-up goes by the folder that holds the path.
  EXPECT_EQ(find_rclone_remote_mount(mounted.value() + "/x")->mount_path, mounted.value());

  // A closed file goes up after a delay; the unmount waits for it.
  std::ofstream(mounted.value() + "/written.txt") << "new content";
  // unmount_remote asks rclone's remote control about pending uploads before it runs umount, so
  // the server must hold the full content as soon as this returns.
  ASSERT_TRUE(unmount_remote(mounted.value()));
  EXPECT_EQ(read_text(tmp_ / "dav/written.txt"), "new content");
  EXPECT_TRUE(drive_folders().empty());
  EXPECT_TRUE(copy_mount_records().empty());
}

TEST_F(RcloneMountTest, ForgettingCachedFoldersShowsServerChangesAtOnceInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  start_webdav();
  fs::create_directories(tmp_ / "dav/sub");
  // rclone as the program runs it, each call noted.
  const std::string calls = tmp_ / "rclone-calls";
  // The wrapper notes the arguments of each call on one line, then becomes the real rclone through
  // exec. The process keeps its pid, so the mount's helper handle still refers to rclone itself.
  const std::string wrapper = tmp_ / "rclone";
  std::ofstream(wrapper) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" << calls << "'\nexec /usr/bin/rclone \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  // In place before the mount and until the end of the test, so that the later remote control call
  // is noted as well.
  ScopedProgramOverride entry(Program::Rclone, wrapper);
  auto mounted = mount_remote(webdav(), "s3cret pw", false);
  ASSERT_TRUE(mounted) << mounted.error().text();
  // This listing puts the empty folder into rclone's directory cache, which the mount keeps for 20
  // s (--dir-cache-time).
  EXPECT_TRUE(names_in(mounted.value() + "/sub").empty());

  // Both files are written behind rclone's back, on the server's side, so nothing tells the mount
  // about them.
  std::ofstream(tmp_ / "dav/sub/a.txt") << "a";
  std::ofstream(tmp_ / "dav/sub/b.txt") << "b";
  EXPECT_TRUE(names_in(mounted.value() + "/sub").empty()) << "still the cached listing";
  // Both paths have the parent "sub", so they should be merged into a single request.
  forget_rclone_vfs_dirs(mounted.value(), {mounted.value() + "/sub/a.txt", mounted.value() + "/sub/b.txt"});
  EXPECT_EQ(names_in(mounted.value() + "/sub"), (std::vector<std::string>{"a.txt", "b.txt"}));
  std::istringstream noted(read_text(calls));
  int forgets = 0;
  for (std::string line; std::getline(noted, line);) {
    if (line.find("vfs/forget") != std::string::npos) {
      ++forgets;
      // The folder is named relative to the drive's root, not by its path on this machine.
      EXPECT_NE(line.find("dir=sub"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(forgets, 1) << "one call for two files of one folder";
}

TEST_F(RcloneMountTest, FtpServesTheLoginFolderInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  BackgroundServer ftp = serve_ftp(tmp_ / "ftp-root", "home/ann", "ann", "s3cret pw");
  ASSERT_TRUE(ftp.ok()) << ftp.log();
  // One file in ann's login folder and one at the server's root: a mount that started at the root
  // would list top.txt and "home" instead of h.txt.
  std::ofstream(tmp_ / "ftp-root/home/ann/h.txt") << "h";
  std::ofstream(tmp_ / "ftp-root/top.txt") << "t";
  RemoteSpec s = spec(RemoteProtocol::Ftp, ftp.port());
  // The last argument is the consent to an insecure connection. Without it the mount is refused
  // even though the password is right.
  EXPECT_EQ(mount_remote(s, "s3cret pw", false).error().text(), "err.network.insecureConfirm");
  // The wrong password already fails in the probe, after the drive's folder was created, so the
  // empty list below shows that the folder was removed again.
  auto wrong = mount_remote(s, "wrong", true);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "err.remote.auth");
  EXPECT_TRUE(drive_folders().empty());
  auto mounted = mount_remote(s, "s3cret pw", true);
  ASSERT_TRUE(mounted) << mounted.error().text();
  EXPECT_EQ(names_in(mounted.value()), std::vector<std::string>{"h.txt"});
  ASSERT_TRUE(unmount_remote(mounted.value()));
}

// An SMB server cannot run here without system accounts: a fake rclone answers the probe as a
// real one did, and mounts a local folder in its place.
class SmbFakeTest : public RcloneMountTest {
 protected:
  // Call before mount_remote. The script answers by subcommand: "lsf", the probe, prints the given
  // error and fails; "mount" drops its first two arguments, the word itself and the remote's root,
  // and puts the local share in their place; the rest, such as "obscure", goes to the real rclone.
  void fake(const std::string& probe_error) {
    fs::create_directories(tmp_ / "share");
    std::ofstream(tmp_ / "share/doc.txt") << "d";
    const std::string script = tmp_ / "rclone";
    // Kept in a file and printed with cat, because a message with an apostrophe, such as
    // "couldn't", would end a quoted string inside the script.
    std::ofstream(tmp_ / "probe-error") << probe_error << "\n";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "case $1 in\n"
                          << "  lsf) cat '" << tmp_.path() << "/probe-error' >&2; exit 1 ;;\n"
                          << "  mount) shift 2; exec /usr/bin/rclone mount '" << tmp_.path() << "/share' \"$@\" ;;\n"
                          << "  *) exec /usr/bin/rclone \"$@\" ;;\n"
                          << "esac\n";
    fs::permissions(script, fs::perms::owner_all);
    entry_ = std::make_unique<ScopedProgramOverride>(Program::Rclone, script);
  }
  RemoteSpec smb() const {
    // Nothing connects to this port: the fake answers the probe itself and mounts a local folder.
    RemoteSpec s = spec(RemoteProtocol::Smb, 445);
    s.path = "Share";
    return s;
  }
  // Keeps the override until the test ends; as a member of the derived class it goes before the
  // base's folder that holds the script.
  std::unique_ptr<ScopedProgramOverride> entry_;
};

TEST_F(SmbFakeTest, AnUnrecognisedProbeErrorIsMountedAnywayInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // This text matches no known failure, so it is classified as "err.remote.mountFailed", the one
  // probe error that mount_rclone passes over, and only for SMB.
  fake("2024/01/01 ERROR : couldn't list files: smb2: some unexpected reply");
  auto mounted = mount_remote(smb(), "pw", false);
  ASSERT_TRUE(mounted) << mounted.error().text();
  EXPECT_EQ(names_in(mounted.value()), std::vector<std::string>{"doc.txt"});
  ASSERT_TRUE(unmount_remote(mounted.value()));
}

TEST_F(SmbFakeTest, ARefusedLoginStopsTheMountWithoutAFolderInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // STATUS_LOGON_FAILURE is recognised as a refused login, which stops an SMB mount too, before
  // the mount command is run.
  fake("Failed to lsf: couldn't connect SMB: response error: The attempted logon is invalid (STATUS_LOGON_FAILURE)");
  auto refused = mount_remote(smb(), "pw", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "err.remote.auth");
  EXPECT_TRUE(drive_folders().empty());
}

TEST_F(RcloneMountTest, AMountThatNeverBecomesReadyIsEndedWithoutADeadMountInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string fakes_dir = tmp_ / "fakes";
  fs::create_directories(fakes_dir);
  // Probes succeed; the mount starts and then never answers.
  const std::string script = fakes_dir + "/rclone";
  // exec turns the shell into sleep, so the helper neither exits nor mounts anything, and killing
  // it leaves no child behind.
  std::ofstream(script) << "#!/bin/sh\ncase $1 in\n  obscure) echo OBSCURED ;;\n  lsf) ;;\n  mount) exec sleep 600 ;;\nesac\n";
  fs::permissions(script, fs::perms::owner_all);
  ScopedProgramOverride entry(Program::Rclone, script);
  MountLimits limits;
  // With a look about every 200 ms, the folder is checked some four times, each time found not to
  // be a mount point, before the deadline ends the wait.
  limits.ready = std::chrono::milliseconds(800);
  auto never = mount_remote(spec(RemoteProtocol::Webdav, 8443), "pw", false, limits);
  ASSERT_FALSE(never);
  EXPECT_EQ(never.error().text(), "err.remote.mountTimeout");
  EXPECT_TRUE(drive_folders().empty());
  EXPECT_TRUE(copy_mount_records().empty());
  // mountinfo lists the mounts of this process's namespace; a dead mount left by the killed helper
  // would show up below the drives' folder.
  EXPECT_EQ(read_text("/proc/self/mountinfo").find(volumes()), std::string::npos);
}

TEST_F(RcloneMountTest, AHangingDriveBlocksOnlyTheLookUpThatTouchesItInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  start_webdav();
  auto mounted = mount_remote(webdav(), "s3cret pw", false);
  ASSERT_TRUE(mounted) << mounted.error().text();
  // The negative pid in the kill calls below signals the whole process group that the helper
  // leads.
  const pid_t helper = copy_mount_records()[0].helper->pid();
  ASSERT_EQ(kill(-helper, SIGSTOP), 0);  // the FUSE server stops answering
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // cached attributes expire
  auto stuck = std::async(std::launch::async, [&] { return find_rclone_remote_mount(mounted.value() + "/x"); });
  // Gives the first look-up time to reach the stopped drive. If it held the registry's lock while
  // it waits there, the next call would hang too.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto other = std::async(std::launch::async, [] { return list_remote_mounts().size(); });
  // Far beyond any answer that does not wait for the stopped drive.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the registry stays readable";
  EXPECT_EQ(other.get(), 1u);
  // A wait of zero only asks for the state: "timeout" means still running, as launch::async rules
  // out a deferred call.
  EXPECT_EQ(stuck.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the look-up really waits";
  // Must come before stuck.get() and before the end of the test: a future from std::async waits
  // for its thread when destroyed, and that thread waits for the drive.
  kill(-helper, SIGCONT);
  EXPECT_EQ(stuck.get()->mount_path, mounted.value());
  ASSERT_TRUE(unmount_remote(mounted.value()));
}

}  // namespace
}  // namespace tandemix::remote
