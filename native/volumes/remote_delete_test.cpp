// Deleting on the servers behind the program's rclone drives: ftp-srv, `rclone serve webdav`,
// smbd and vsftpd (explicit and implicit TLS) on 127.0.0.1 through the real rclone (counted by a
// wrapper), and fakes of rclone for the failure paths.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/program_paths.h"
#include "remote/rclone_run.h"
#include "remote/remote_test_support.h"
#include "volumes/delete_test_support.h"
#include "volumes/remote_delete.h"
#include "../../tests/support/drive_record.h"
#include "../../tests/support/drive_servers.h"
#include "../../tests/support/loopback_servers.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using remote::RemoteProtocol;
using remote::RemoteSpec;
using remote::testing::read_text;
using testing::exists_no_follow;
using testing::make_files;
using testing::write_file;

// An executable script in the folder.
std::string write_script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

class RemoteDeleteTest : public remote::testing::RemoteDriveTest {
 protected:
  // A drive folder registered for the spec, mounted (as the tests see it) with `obscured`.
  std::string add_drive(const RemoteSpec& spec, std::optional<std::string> obscured) {
    const std::string folder = volumes() + "/Server";
    fs::create_directories(folder);
    test_support::register_drive_record(folder, spec, std::move(obscured), "Server");
    return folder;
  }
  std::string obscured(const std::string& password) {
    return remote::obscure_password("/usr/bin/rclone", password).value();
  }
  // The real rclone behind a wrapper that writes each run's arguments to runs.log.
  void count_runs() {
    override_.emplace(Program::Rclone,
                      write_script(tmp_ / "rclone", "echo \"$*\" >> '" + runs_log() + "'\nexec /usr/bin/rclone \"$@\"\n"));
  }
  std::string runs_log() const { return tmp_ / "runs.log"; }
  std::vector<std::string> runs() const { return testing::read_lines(runs_log()); }
  std::optional<std::string> remove(const RemoteSpec& spec, const std::string& mount,
                                    const std::vector<std::string>& paths) {
    DeleteProgress progress(events_.sink(), "job", cancel_);
    return delete_remote_drive_paths(spec, mount, paths, progress);
  }

  testing::RecordedEvents events_;
  CancelFlag cancel_;
  std::optional<ScopedProgramOverride> override_;
};

// The FTP login folder is /home/u: a drive path maps below it, never to the server's root.
TEST_F(RemoteDeleteTest, FtpDeletesBelowTheLoginFolderAndRefusesTheDriveFolder) {
  test_support::BackgroundServer ftp = test_support::serve_ftp(tmp_ / "ftp-root", "home/u", "u", "pw");
  ASSERT_TRUE(ftp.ok()) << ftp.log();
  make_files(tmp_ / "ftp-root/home/u/a", 2);
  make_files(tmp_ / "ftp-root/a", 2);
  const RemoteSpec ftp_spec = spec(RemoteProtocol::Ftp, ftp.port(), "u");
  const std::string drive = add_drive(ftp_spec, obscured("pw"));
  make_files(drive + "/a", 0);  // as the mount shows it
  count_runs();
  EXPECT_EQ(remove(ftp_spec, drive, {drive}), "Das Stammverzeichnis des Netzlaufwerks kann nicht gelöscht werden");
  EXPECT_TRUE(runs().empty());
  ASSERT_EQ(remove(ftp_spec, drive, {drive + "/a"}), std::nullopt);
  EXPECT_FALSE(exists_no_follow(tmp_ / "ftp-root/home/u/a"));
  EXPECT_TRUE(exists_no_follow(tmp_ / "ftp-root/a/f0"));
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0].substr(0, 5), "purge");
  EXPECT_EQ(events_.deleted_paths, std::vector<std::string>{drive + "/a"});
}

// A folder and a file inside it make one purge; the drive's own obscured password serves when
// the keychain holds none.
TEST_F(RemoteDeleteTest, WebdavPurgesTheOuterFolderOnceWithTheDrivesOwnPassword) {
  ASSERT_TRUE(test_support::make_tls_certificate(tmp_.path()));
  test_support::ScopedEnv ca("RCLONE_CA_CERT", tmp_ / "cert.pem");
  test_support::BackgroundServer dav = test_support::serve_rclone_webdav(tmp_ / "dav", "ann", "s3cret pw", tmp_.path());
  ASSERT_TRUE(dav.ok()) << dav.log();
  make_files(tmp_ / "dav/dir/sub", 3);
  write_file(tmp_ / "dav/keep");
  const RemoteSpec dav_spec = spec(RemoteProtocol::Webdav, dav.port());
  const std::string drive = add_drive(dav_spec, obscured("s3cret pw"));
  make_files(drive + "/dir/sub", 3);
  count_runs();
  ASSERT_EQ(remove(dav_spec, drive, {drive + "/dir/sub/f1", drive + "/dir"}), std::nullopt);
  EXPECT_FALSE(exists_no_follow(tmp_ / "dav/dir"));
  EXPECT_TRUE(exists_no_follow(tmp_ / "dav/keep"));
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0].substr(0, 5), "purge");
  EXPECT_EQ(events_.deleted_paths, std::vector<std::string>{drive + "/dir"});
  const JobProgress& last = events_.progress.back();
  EXPECT_EQ(last.current, drive);
  EXPECT_EQ(last.done, 2u);  // one count per requested path
}

TEST_F(RemoteDeleteTest, RefusalsComeBeforeAnyRun) {
  count_runs();
  RemoteSpec sftp = spec(RemoteProtocol::Sftp, 22);
  const std::string drive = add_drive(sftp, "x");
  EXPECT_EQ(remove(sftp, drive, {drive + "/a"}), "SFTP-Löschvorgänge laufen über das eingehängte SSHFS-Dateisystem");
  EXPECT_TRUE(events_.progress.empty());
  const RemoteSpec ftp_spec = spec(RemoteProtocol::Ftp, 2121);
  EXPECT_EQ(remove(ftp_spec, drive, {drive + "/a"}), "err.remote.notOurs");  // registered as SFTP
  const std::string other = add_drive(ftp_spec, "x");
  EXPECT_EQ(remove(ftp_spec, other, {tmp_ / "elsewhere/a"}), "Ungültiger Netzlaufwerkspfad");
  EXPECT_EQ(remove(ftp_spec, other, {other + "/../x"}), "Ungültiger Netzlaufwerkspfad");
  EXPECT_TRUE(runs().empty());
}

struct Server {
  const char* name;
  RemoteProtocol protocol;
};

class ServerDeleteTest : public RemoteDeleteTest, public ::testing::WithParamInterface<Server> {};

// A folder and a file at the top of the drive, each one rclone run; what is left stays, and
// nothing else appears on the server.
TEST_P(ServerDeleteTest, AFolderAndAFileGoFromTheServerAndTheRestStays) {
  const std::string reason = test_support::drive_servers_unavailable();
  if (!reason.empty()) GTEST_SKIP() << reason;
  test_support::DriveServer server(GetParam().protocol, tmp_.path(), "ann", "s3cret pw");
  ASSERT_TRUE(server.ok()) << server.log();
  make_files(server.files() + "/dir/sub", 3);
  write_file(server.files() + "/top.txt");
  write_file(server.files() + "/keep");
  const std::string drive = add_drive(server.spec(), obscured("s3cret pw"));
  make_files(drive + "/dir", 0);  // as the mount shows them
  write_file(drive + "/top.txt");
  count_runs();
  ASSERT_EQ(remove(server.spec(), drive, {drive + "/dir", drive + "/top.txt"}), std::nullopt)
      << read_text(volumes() + "/remote-delete.log");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(server.files())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"keep"});
  EXPECT_EQ(runs().size(), 2u);
  EXPECT_EQ(events_.deleted_paths, (std::vector<std::string>{drive + "/dir", drive + "/top.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerDeleteTest,
                         ::testing::Values(Server{"smb", RemoteProtocol::Smb},
                                           Server{"ftpsExplicit", RemoteProtocol::FtpsExplicit},
                                           Server{"ftpsImplicit", RemoteProtocol::FtpsImplicit}),
                         [](const auto& info) { return std::string(info.param.name); });

class FakeRcloneDeleteTest : public RemoteDeleteTest {
 protected:
  // rclone answering `delete_status` with `delete_error` for deletions and `listing` for lsf.
  void fake(int delete_status, const std::string& delete_error, const std::string& listing,
            const std::string& delete_extra = "") {
    write_file(tmp_ / "listing", listing);
    override_.emplace(Program::Rclone,
                      write_script(tmp_ / "rclone",
                                   "echo \"$*\" >> '" + runs_log() + "'\n"
                                   "case \"$1\" in\n"
                                   "  lsf) cat '" + tmp_.path() + "/listing'; exit 0;;\n"
                                   "  obscure) echo obscured; exit 0;;\n"
                                   "esac\n" + delete_extra +
                                   "echo '" + delete_error + "' >&2\nexit " + std::to_string(delete_status) + "\n"));
  }
  RemoteSpec ftp_ = spec(RemoteProtocol::Ftp, 2121);
};

// A failed run whose object the server no longer lists counts as deleted.
TEST_F(FakeRcloneDeleteTest, AFailedRunWhoseObjectIsGoneCounts) {
  const std::string drive = add_drive(ftp_, "x");
  fake(1, "directory not found", "b\nother/\n");
  ASSERT_EQ(remove(ftp_, drive, {drive + "/a"}), std::nullopt);
  EXPECT_EQ(events_.deleted_paths, std::vector<std::string>{drive + "/a"});
  const std::vector<std::string> calls = runs();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "lsf --contimeout 15s --timeout 30s --retries 1 TANDEMIX:");
}

// A name still listed (only an exact line, or the name with "/", counts) fails the run: the
// lines go to the log and the answer is their classified key.
TEST_F(FakeRcloneDeleteTest, AFailedRunWhoseObjectIsStillListedIsLoggedAndClassified) {
  const std::string drive = add_drive(ftp_, "x");
  make_files(drive + "/dir", 0);
  fake(1, "ERROR : dir/report : permission denied", "report \nx/\n");
  EXPECT_EQ(remove(ftp_, drive, {drive + "/dir/report "}), "err.remote.auth");
  EXPECT_TRUE(events_.deleted_paths.empty());
  EXPECT_EQ(read_text(volumes() + "/remote-delete.log"), "--- TANDEMIX:dir/report \nERROR : dir/report : permission denied\n");
  EXPECT_EQ(runs().back(), "lsf --contimeout 15s --timeout 30s --retries 1 TANDEMIX:dir");
  fake(1, "failed", "report\n");  // "report" is not "report ": that one is gone
  EXPECT_EQ(remove(ftp_, drive, {drive + "/dir/report "}), std::nullopt);
}

TEST_F(FakeRcloneDeleteTest, ACancelDuringAPurgeKillsItAndEndsWithoutCounting) {
  const std::string drive = add_drive(ftp_, "x");
  make_files(drive + "/big", 0);
  fake(0, "", "", "touch '" + tmp_.path() + "/started'\nsleep 30\n");
  std::thread canceller([&] {
    while (!exists_no_follow(tmp_ / "started")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel_.cancel();
  });
  EXPECT_EQ(remove(ftp_, drive, {drive + "/big"}), std::nullopt);
  canceller.join();
  EXPECT_TRUE(events_.deleted_paths.empty());
  ASSERT_EQ(events_.progress.size(), 1u);  // the drive's start only: no count
}

}  // namespace
}  // namespace tandemix::volumes
