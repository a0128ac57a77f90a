// Copies and comparisons with drives served by rclone, against https WebDAV (`rclone serve
// webdav`), FTP (ftp-srv, login folder below its root), SMB (smbd) and FTPS (vsftpd, explicit and
// implicit TLS) on 127.0.0.1. The drive is registered on a plain folder: the routes talk to the
// server, never to the folder.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../tests/support/drive_record.h"
#include "../../tests/support/drive_servers.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/scoped_env.h"
#include "jobs/compare_trees.h"
#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "remote/rclone_run.h"
#include "remote/remote_test_support.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using copy_test::read_file;
using copy_test::write_file;
using namespace test_support;

// Fills the text from the index alone, so a failing run can be repeated with the same bytes and a
// lost or misplaced block shows up in the comparison. Each byte is bits 13 to 20 of the product:
// index 0 gives 0, index 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
std::string pattern_bytes(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 2654435761u) >> 13);
  return s;
}

struct Server {
  const char* name;
  remote::RemoteProtocol protocol;
  const char* failure;  // how a failed direct copy begins: it names the drive's own protocol
};

// Runs each test once per server. Jobs name paths below drive_, while results are checked below
// files_, the server's own storage; the two are separate folders, so a file that turns up in
// files_ went through the server.
class RemoteDriveRoutesTest : public remote::testing::RemoteDriveTest,
                              public ::testing::WithParamInterface<Server> {
 protected:
  void SetUp() override {
    RemoteDriveTest::SetUp();
    const remote::RemoteProtocol protocol = GetParam().protocol;
    if (protocol == remote::RemoteProtocol::Webdav) {
      // The certificate has to exist before the server starts with it. A failed ASSERT here ends
      // SetUp, and GoogleTest then leaves out the test body.
      ASSERT_TRUE(make_tls_certificate(tmp_.path()));
      server_ = serve_rclone_webdav(tmp_ / "root", "ann", "s3cret pw", tmp_.path());
      files_ = tmp_ / "root";
    } else if (protocol == remote::RemoteProtocol::Ftp) {
      server_ = serve_ftp(tmp_ / "root", "home/ann", "ann", "s3cret pw");
      // The login lands in home/ann, so a path on the drive is looked up there and not in the
      // served root.
      files_ = tmp_ / "root/home/ann";
    } else {
      const std::string reason = drive_servers_unavailable();
      // Skipping inside SetUp also keeps the test body from running, so a machine without these
      // servers reports a skip and no failure.
      if (!reason.empty()) GTEST_SKIP() << reason;
      daemon_.emplace(protocol, tmp_.path(), "ann", "s3cret pw");
      ASSERT_TRUE(daemon_->ok()) << daemon_->log();
      files_ = daemon_->files();
      // The daemon brings its own spec, port included, so this branch registers the drive itself
      // and returns before the checks on server_, which is not started for these protocols.
      spec_ = daemon_->spec();
      register_drive_record(drive_, spec_, remote::obscure_password("/usr/bin/rclone", "s3cret pw").value());
      fs::create_directories(drive_);
      fs::create_directories(local_);
      return;
    }
    // The port is read only after the server is known to run; the log explains a failed start.
    ASSERT_TRUE(server_.ok()) << server_.log();
    register_drive(server_.port());
    fs::create_directories(drive_);
    fs::create_directories(local_);
  }
  void register_drive(int port) {
    spec_ = spec(GetParam().protocol, port);
    // Drops the records of earlier registrations, so that only this test's drive can match a path.
    // The temporary from lock_mount_registry() ends with this statement, before the next
    // registration begins.
    remote::lock_mount_registry().records().clear();
    register_drive_record(drive_, spec_, remote::obscure_password("/usr/bin/rclone", "s3cret pw").value());
  }
  // One item without overwrite. The cancel flag is new and never set, so an empty answer means the
  // item was done and not that the run was cancelled.
  std::optional<std::string> run(JobKind kind, const std::string& src, const std::string& dst) {
    return run_copy_job(CopyJob{"job-d", kind, {JobItem{src, dst, false}}, std::nullopt}, CancelFlag(), events_.sink(),
                        routes_);
  }
  // Keeps the order of the events and leaves out those without a percentage, such as the start of
  // a transfer or an item event.
  std::vector<int> percents() {
    std::vector<int> out;
    for (const auto& e : events_.events()) {
      if (e.transfer_percent) out.push_back(*e.transfer_percent);
    }
    return out;
  }

  // Names the certificate's path before SetUp writes the file there. As the first of these members
  // it is destroyed last, so the variable stays set until both servers are gone.
  ScopedEnv ca_{"RCLONE_CA_CERT", tmp_ / "cert.pem"};
  // Empty for WebDAV and FTP, which use server_ instead.
  std::optional<DriveServer> daemon_;
  BackgroundServer server_;
  remote::RemoteSpec spec_;
  std::string files_;  // the drive's files on the server's disk
  const std::string drive_ = tmp_ / "drive";
  const std::string local_ = tmp_ / "local";
  CopyRoutes routes_ = program_copy_routes();
  // Collects the events of every run in a test, so a check on one run has to be made before the
  // next one starts.
  copy_test::RecordingSink events_;
};

TEST_P(RemoteDriveRoutesTest, UploadAndDownloadArriveByteEqualWithProgress) {
  // 5 << 20 is 5,242,880 bytes.
  const std::string big = pattern_bytes(5 << 20);
  fs::create_directories(local_ + "/folder/sub");
  write_file(local_ + "/folder/big.bin", big);
  write_file(local_ + "/folder/sub/small.txt", "small");
  // ftp-srv answers a missing folder with 451, which rclone does not take for "not found".
  fs::create_directories(files_ + "/up");
  EXPECT_EQ(run(JobKind::Copy, local_ + "/folder", drive_ + "/up"), std::nullopt);
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of content.
  EXPECT_TRUE(read_file(files_ + "/up/big.bin") == big);
  EXPECT_EQ(read_file(files_ + "/up/sub/small.txt"), "small");
  EXPECT_EQ(events_.events().back().files_done, 2u);
  // Taken before the second run, whose percentages would start low again and break the check for
  // rising order.
  const auto shown = percents();
  ASSERT_FALSE(shown.empty());
  // The parser turns rclone's own 100% into 99, so a closing 100 cannot come from a parsed line;
  // it has to be sent once the transfer is complete.
  EXPECT_EQ(shown.back(), 100);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));

  // The opposite direction with a single file and a new name, reading what the first run left on
  // the server.
  EXPECT_EQ(run(JobKind::Move, drive_ + "/up/big.bin", local_ + "/down.bin"), std::nullopt);
  EXPECT_TRUE(read_file(local_ + "/down.bin") == big);
}

// F5 of a folder into the drive's folder: the server has no folder of that name yet.
TEST_P(RemoteDriveRoutesTest, AFolderArrivesInAFolderTheServerDidNotHave) {
  fs::create_directories(local_ + "/five/sub");
  write_file(local_ + "/five/a.txt", "a");
  write_file(local_ + "/five/sub/b.txt", "b");
  EXPECT_EQ(run(JobKind::Copy, local_ + "/five", drive_ + "/five"), std::nullopt);
  EXPECT_EQ(read_file(files_ + "/five/a.txt"), "a");
  EXPECT_EQ(read_file(files_ + "/five/sub/b.txt"), "b");
  // The target lies in the folder the first copy made, so both a missing folder and one that
  // already has content are covered. As a move it must also remove the local source.
  EXPECT_EQ(run(JobKind::Move, local_ + "/five", drive_ + "/five/again"), std::nullopt);
  EXPECT_EQ(read_file(files_ + "/five/again/sub/b.txt"), "b");
  EXPECT_FALSE(fs::exists(local_ + "/five"));
}

TEST_P(RemoteDriveRoutesTest, ComparisonListsEachSideOnce) {
  fs::create_directories(local_ + "/src/new folder");
  fs::create_directories(files_ + "/dst/extra");
  write_file(local_ + "/src/same.txt", "same");
  // Four bytes here against three on the drive: the size alone tells the two apart, whatever the
  // modification times are.
  write_file(local_ + "/src/changed.txt", "1234");
  write_file(local_ + "/src/new folder/n.txt", "n");
  write_file(local_ + "/src/missing.txt", "m");
  write_file(files_ + "/dst/same.txt", "same");
  write_file(files_ + "/dst/changed.txt", "123");
  write_file(files_ + "/dst/extra/e.txt", "e");
  write_file(files_ + "/dst/gone.txt", "g");
  CompareOptions o;
  o.source = local_ + "/src";
  o.target = drive_ + "/dst";
  o.delete_extra = true;
  auto result = compare_trees(o);
  ASSERT_TRUE(result) << result.error().text();
  std::vector<std::string> lines;
  for (const auto& e : result.value()) lines.push_back(std::string(sync_action_text(e.action)) + " " + e.rel);
  // A folder found on one side only is a single entry, so neither n.txt nor e.txt is listed, and
  // same.txt needs no action. Copies and updates come first and deletions after them, each group
  // in order of name.
  EXPECT_EQ(lines, (std::vector<std::string>{"update changed.txt", "copy missing.txt", "copy new folder",
                                             "delete extra", "delete gone.txt"}));

  // The drive as the source, into a local folder not made yet: one folder copy.
  o.source = drive_ + "/dst";
  o.target = local_ + "/not yet";
  o.delete_extra = false;
  result = compare_trees(o);
  ASSERT_TRUE(result) << result.error().text();
  // The four are changed.txt, extra, gone.txt and same.txt; e.txt is covered by its folder.
  EXPECT_EQ(result.value().size(), 4u);
  // A target folder missing on the server is empty too (ftp-srv answers a missing folder with
  // 451, which rclone does not report as "directory not found").
  o.source = local_ + "/src";
  o.target = drive_ + "/nothing here";
  result = compare_trees(o);
  if (GetParam().protocol == remote::RemoteProtocol::Webdav) {
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result.value().size(), 4u);
  }
  // A missing source fails.
  o.source = drive_ + "/nothing here";
  o.target = local_ + "/src";
  // Taken for an empty folder, a missing source would, with delete_extra on, ask for the removal
  // of everything in the target. It therefore has to be an error.
  EXPECT_FALSE(compare_trees(o));
}

TEST_P(RemoteDriveRoutesTest, AnUnreachableServerFailsWithoutThePassword) {
  // The server goes away after the drive was registered, so the record still points at a port
  // where nothing listens. Only one of the two was started, depending on the protocol.
  server_.stop();
  if (daemon_) daemon_->stop();
  CompareOptions o;
  // An existing, empty folder, so the failure can only come from the drive's side.
  o.source = local_;
  o.target = drive_;
  auto result = compare_trees(o);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().text(), HasSubstr(std::string(GetParam().failure) + ": "));
  EXPECT_THAT(result.error().text(), HasSubstr("connection refused"));
  // Searches for the part of the password before its space, which also catches a text that quotes
  // only the first word.
  EXPECT_THAT(result.error().text(), Not(HasSubstr("s3cret")));
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores; hence ftpsExplicit without a hyphen. Both FTPS variants share one failure text, so
// the message does not tell them apart.
INSTANTIATE_TEST_SUITE_P(Servers, RemoteDriveRoutesTest,
                         ::testing::Values(
                             Server{"webdav", remote::RemoteProtocol::Webdav, "Direkte WebDAV-Kopie fehlgeschlagen"},
                             Server{"ftp", remote::RemoteProtocol::Ftp, "Direkte FTP-Kopie fehlgeschlagen"},
                             Server{"smb", remote::RemoteProtocol::Smb, "Direkte SMB-Kopie fehlgeschlagen"},
                             Server{"ftpsExplicit", remote::RemoteProtocol::FtpsExplicit,
                                    "Direkte FTPS-Kopie fehlgeschlagen"},
                             Server{"ftpsImplicit", remote::RemoteProtocol::FtpsImplicit,
                                    "Direkte FTPS-Kopie fehlgeschlagen"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tandemix
