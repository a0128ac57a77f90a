// Direct SFTP uploads against `rclone serve sftp` on 127.0.0.1 and ::1, and against the fake
// ssh and sftp of tests/fakes where a server cannot show the case.
#include "remote/sftp_transfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/process_gone.h"
#include "remote/host_keys.h"
#include "remote/known_hosts.h"
#include "remote/remote_test_support.h"
#include "remote/sftp_login.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;
using std::chrono::milliseconds;
using testing::read_text;
using fakes::FakeProgram;

std::string pattern_bytes(size_t size) {
  std::string s(size, '\0');
  // The bytes depend only on their position (0, 247, 238 and so on), so each run sends the same
  // content and a shifted or lost piece shows in the comparison.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7919u) >> 5);
  return s;
}

bool v6_port_accepts(int port) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_port = htons(static_cast<uint16_t>(port));
  addr.sin6_addr = in6addr_loopback;
  // One connection attempt without a wait; start_server repeats it until the server listens.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Files left in the remote-support folder by a run, other than known_hosts and askpass scripts.
std::vector<std::string> sockets_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code a missing folder gives an empty list instead of an exception.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename();
    if (name.ends_with(".sock")) names.push_back(name);
  }
  return names;
}

// Runs an rclone server for a test and collects what the transfer reports. The order is
// start_server, then trust, then request: the later two read the host and port that the first one
// stores.
class SftpTransferTest : public testing::RemoteDriveTest {
 protected:
  void start_server(const std::string& key, const std::string& host = "127.0.0.1") {
    const int port = free_tcp_port();
    auto request = rclone_serve_request("sftp", tmp_ / "files", "ann", "s3cret pw", port,
                                        {"--key", make_ssh_key(tmp_ / key, "ed25519")}, DiskChanges::ShowAtOnce);
    // The served folder has to exist before the server starts; tests also put files into it
    // directly.
    fs::create_directories(tmp_ / "files");
    // Replaces the listen address among the built arguments by its IPv6 form. The index depends on
    // the order in which rclone_serve_request lists them.
    if (host == "::1") request.args[4] = "[::1]:" + std::to_string(port);
    // A test may call this twice, so whichever server ran before is ended first.
    server_.stop();
    stop_v6();
    if (host == "::1") {
      auto started = ChildHandle::start(std::move(request));
      ASSERT_TRUE(started);
      v6_ = std::make_unique<ChildHandle>(std::move(started.value()));
      // Up to 300 attempts with 50 ms between them, about 15 seconds, until the port accepts a
      // connection.
      for (int i = 0; i < 300 && !v6_port_accepts(port); ++i) std::this_thread::sleep_for(milliseconds(50));
    } else {
      server_ = BackgroundServer(std::move(request), port, tmp_ / "sftp.log");
      ASSERT_TRUE(server_.ok()) << server_.log();
    }
    // Stored only after the start, so a failed assertion above leaves the old values in place.
    port_ = port;
    host_ = host;
  }
  void TearDown() override {
    stop_v6();
    RemoteDriveTest::TearDown();
  }
  // A child handle lets its process go when dropped: the ::1 server is killed and waited for.
  void stop_v6() {
    // Does nothing without an IPv6 server, so start_server and TearDown can both call it freely.
    if (!v6_) return;
    v6_->kill();
    v6_->wait_for(std::chrono::seconds(5));
    v6_.reset();
  }
  // Stores the server's current keys as known. The transfer runs ssh with strict host key
  // checking, which refuses a host without an entry.
  void trust() {
    auto keys = remote_host_keys(host_, port_);
    ASSERT_TRUE(keys) << keys.error().text() << host_;
    ASSERT_TRUE(remote_trust_host(host_, port_, keys.value().fingerprints));
  }
  SftpTransferRequest request(const std::string& source, const std::string& remote, std::string password = "s3cret pw") {
    SftpTransferRequest r;
    r.spec = spec(RemoteProtocol::Sftp, port_);
    // The address goes in with brackets, so the transfer has to strip them for ssh and put them
    // back for sftp.
    r.spec.host = host_ == "::1" ? "[::1]" : host_;
    r.source = source;
    r.remote_path = remote;
    r.known_hosts = known_hosts_file().value();
    // Each request gets a newly written askpass script.
    r.askpass = write_askpass_script().value();
    r.password = std::move(password);
    // Reports land in the fixture's two lists, which are not cleared between runs; a test with
    // several uploads clears them itself.
    r.progress = [this](const SftpProgressEvent& e) {
      if (e.kind == SftpProgressEvent::Kind::Percent) percents_.push_back(e.percent);
      else done_.push_back(e.path);
    };
    return r;
  }

  BackgroundServer server_;
  // Null unless the server listens on ::1.
  std::unique_ptr<ChildHandle> v6_;
  int port_ = 0;
  std::string host_;
  std::vector<int> percents_;
  std::vector<std::string> done_;
};

TEST_F(SftpTransferTest, FileAndFolderArriveByteEqualOverIPv4AndIPv6) {
  for (const std::string host : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(host);
    // The length gives each host its own key file, key_9 and key_3, without colons in the name.
    start_server("key_" + std::to_string(host.size()), host);
    trust();
    // Blanks in the folders and double quotes in a file name have to survive the quoting in the
    // batch.
    fs::create_directories(tmp_ / "src folder/sub dir");
    const std::string big = pattern_bytes(3 << 20);
    std::ofstream(tmp_ / "src folder/sub dir/big \"q\".bin", std::ios::binary) << big;
    std::ofstream(tmp_ / "src folder/small.txt") << "small";
    std::ofstream(tmp_ / "one.txt") << "one";

    // Neither "in" nor "in/deep" exists on the server, so the upload has to create both.
    auto file = request(tmp_ / "one.txt", "in/deep/one.txt");
    auto sent = run_sftp_transfer(file);
    ASSERT_TRUE(sent) << sent.error().text();
    EXPECT_EQ(sent.value(), SftpTransferEnd::Sent);
    EXPECT_EQ(read_text(tmp_ / "files/in/deep/one.txt"), "one");
    ASSERT_TRUE(file.batch_file);
    // The batch file is still there after the upload, readable and writable by its owner only.
    EXPECT_EQ(fs::status(*file.batch_file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The single file already reported 0 to 100; without the reset the order check below would see
    // a fall from 100 to 0.
    percents_.clear();
    done_.clear();
    auto folder = request(tmp_ / "src folder", "dest folder");
    sent = run_sftp_transfer(folder);
    ASSERT_TRUE(sent) << sent.error().text();
    EXPECT_EQ(read_text(tmp_ / "files/dest folder/sub dir/big \"q\".bin"), big);
    EXPECT_EQ(read_text(tmp_ / "files/dest folder/small.txt"), "small");
    // Only files are confirmed; the subfolder adds no entry.
    EXPECT_EQ(done_.size(), 2u);
    ASSERT_FALSE(percents_.empty());
    EXPECT_EQ(percents_.front(), 0);
    EXPECT_EQ(percents_.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents_.begin(), percents_.end()));
    EXPECT_TRUE(sockets_in(support()).empty());
    // The next host starts with an empty server folder, so files from this pass cannot make its
    // checks succeed.
    fs::remove_all(tmp_ / "files");
    fs::remove_all(tmp_ / "src folder");
  }
}

std::vector<std::string> sorted_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // A directory iterator gives no fixed order; sorting makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SftpTransferTest, OverwriteReplacesAndLeavesNoTemporaryName) {
  start_server("key");
  trust();
  std::ofstream(tmp_ / "files/target.txt") << "old contents";
  std::ofstream(tmp_ / "new.txt") << "new";
  auto r = request(tmp_ / "new.txt", "target.txt");
  r.overwrite = true;
  auto sent = run_sftp_transfer(r);
  ASSERT_TRUE(sent) << sent.error().text();
  EXPECT_EQ(read_text(tmp_ / "files/target.txt"), "new");
  // The whole listing is compared, so a leftover temporary upload name would fail the test.
  EXPECT_EQ(sorted_names(tmp_ / "files"), std::vector<std::string>{"target.txt"});
}

// Names the client could misread: bytes that are not UTF-8, and a name that looks like options.
TEST_F(SftpTransferTest, NamesArriveWithTheirBytesAndNoneIsReadAsOptions) {
  start_server("key");
  trust();
  fs::create_directories(tmp_ / "src");
  fs::create_directories(tmp_ / "files/dest");
  // The two names differ only in one byte that is not UTF-8. If that byte were replaced on the
  // way, both would become the same name and one file would be lost.
  std::ofstream(tmp_ / "src/bad\xff") << "ff";
  std::ofstream(tmp_ / "src/bad\xfe") << "fe";
  // If the client took this name for options, the old file at the target would keep its contents.
  std::ofstream(tmp_ / "src/-rf") << "new";
  std::ofstream(tmp_ / "files/dest/-rf") << "old";
  auto r = request(tmp_ / "src", "dest");
  r.overwrite = true;
  auto sent = run_sftp_transfer(r);
  ASSERT_TRUE(sent) << sent.error().text();
  // Strings compare by unsigned byte values, hence "-" before "b" and fe before ff. The
  // parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(sorted_names(tmp_ / "files/dest"), (std::vector<std::string>{"-rf", "bad\xfe", "bad\xff"}));
  EXPECT_EQ(read_text(tmp_ / "files/dest/bad\xff"), "ff");
  EXPECT_EQ(read_text(tmp_ / "files/dest/bad\xfe"), "fe");
  EXPECT_EQ(read_text(tmp_ / "files/dest/-rf"), "new");
  EXPECT_EQ(done_.size(), 3u);
}

// A folder on the server where the file goes: the new copy arrives beside it, the rename fails.
TEST_F(SftpTransferTest, AFailedOverwriteTakesItsTemporaryNameAway) {
  start_server("key");
  trust();
  // The folder is not empty, so a rename of a file onto it cannot succeed.
  fs::create_directories(tmp_ / "files/x");
  std::ofstream(tmp_ / "files/x/in.txt") << "keep";
  std::ofstream(tmp_ / "x") << "new";
  auto r = request(tmp_ / "x", "x");
  r.overwrite = true;
  auto failed = run_sftp_transfer(r);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().text(), HasSubstr("Direkte SFTP-Kopie fehlgeschlagen"));
  // The uploaded copy under its temporary name is gone, and only the folder that was there
  // remains.
  EXPECT_EQ(sorted_names(tmp_ / "files"), std::vector<std::string>{"x"});
  // The failed overwrite left the folder's contents alone.
  EXPECT_EQ(read_text(tmp_ / "files/x/in.txt"), "keep");
  EXPECT_TRUE(sockets_in(support()).empty());
}

TEST_F(SftpTransferTest, LoginFailuresNameTheCauseWithoutThePassword) {
  start_server("key");
  trust();
  std::ofstream(tmp_ / "a.txt") << "a";
  auto wrong = request(tmp_ / "a.txt", "a.txt", "wrong pw");
  auto failed = run_sftp_transfer(wrong);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().text(), HasSubstr("Direkte SFTP-Kopie fehlgeschlagen: "));
  EXPECT_THAT(failed.error().text(), HasSubstr("Permission denied"));
  // The message quotes the client's words, so the password must not come through with them.
  EXPECT_THAT(failed.error().text(), Not(HasSubstr("wrong pw")));
  EXPECT_TRUE(sockets_in(support()).empty());

  // The same port with another key: the stored entry no longer matches.
  server_.stop();
  // Known hosts entries belong to a host and port; on another port the new key would be unknown
  // rather than changed.
  const int port = port_;
  auto request_again = rclone_serve_request("sftp", tmp_ / "files", "ann", "s3cret pw", port,
                                            {"--key", make_ssh_key(tmp_ / "other", "ed25519")}, DiskChanges::ShowAtOnce);
  server_ = BackgroundServer(std::move(request_again), port, tmp_ / "sftp2.log");
  ASSERT_TRUE(server_.ok());
  auto changed = request(tmp_ / "a.txt", "a.txt");
  failed = run_sftp_transfer(changed);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().text(), HasSubstr("Host key verification failed"));
  // The login fails before the client starts, so nothing reaches the server.
  EXPECT_FALSE(fs::exists(tmp_ / "files/a.txt"));
}

// Replaces ssh and sftp by scripts for the length of a test. The folder is the first member,
// because the programs are placed in it, and the overrides come last and are undone first.
class SftpTransferFakeTest : public SftpTransferTest {
 protected:
  TempFolder fakes_;
  FakeProgram ssh_{fakes_.path(), "ssh", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/ssh"};
  FakeProgram sftp_{fakes_.path(), "sftp", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/sftp"};
  ScopedProgramOverride use_ssh_{Program::Ssh, ssh_.path()};
  ScopedProgramOverride use_sftp_{Program::Sftp, sftp_.path()};
  // Puts a control file into the folder of the fakes; its name and text steer how they behave.
  void write(const std::string& name, const std::string& text) { std::ofstream(fakes_ / name) << text; }
  pid_t pid_of(const std::string& name) {
    pid_t pid = 0;
    // Waits up to 200 times 10 ms, about two seconds, for the fake to write its process id; 0
    // means that none appeared.
    for (int i = 0; i < 200 && pid == 0; ++i) {
      std::ifstream(fakes_ / (name + ".pid")) >> pid;
      if (pid == 0) std::this_thread::sleep_for(milliseconds(10));
    }
    return pid;
  }
};

TEST_F(SftpTransferFakeTest, TheMasterGetsThePasswordOnlyInItsEnvironment) {
  ssh_.record_env({"SSH_ASKPASS", "SSH_ASKPASS_REQUIRE", "DISPLAY", "TANDEMIX_SSHFS_PASSWORD"});
  sftp_.record_env({"SHELL", "TANDEMIX_SSHFS_PASSWORD"});
  // No server runs here: port and host are set by hand and only show up in the arguments.
  port_ = 2222;
  // An IPv6 address shows both spellings of the destination, bare for ssh and in brackets for
  // sftp.
  host_ = "::1";
  std::ofstream(tmp_ / "a b.txt") << "x";
  auto r = request(tmp_ / "a b.txt", "a b.txt");
  auto sent = run_sftp_transfer(r);
  ASSERT_TRUE(sent) << sent.error().text();
  EXPECT_EQ(done_, std::vector<std::string>{tmp_ / "a b.txt"});
  const auto master = ssh_.calls().at(0);
  // Stops the test before args[3] is read from a list that is too short.
  ASSERT_GE(master.args.size(), 4u);
  // The socket path is new for each run, so it is taken from the master's call and then expected
  // in the client's.
  const std::string socket = master.args[3];
  EXPECT_EQ(master.args, (std::vector<std::string>{
                             "-N", "-M", "-S", socket, "-p", "2222", "-o", "StrictHostKeyChecking=yes", "-o",
                             "UserKnownHostsFile=\"" + r.known_hosts + "\"", "-o", "GlobalKnownHostsFile=/dev/null",
                             "ann@::1"}));
  EXPECT_EQ(master.env.at("TANDEMIX_SSHFS_PASSWORD"), "s3cret pw");
  EXPECT_EQ(master.env.at("SSH_ASKPASS"), r.askpass);
  EXPECT_EQ(master.env.at("SSH_ASKPASS_REQUIRE"), "force");
  const auto client = sftp_.calls().at(0);
  EXPECT_EQ(client.args, (std::vector<std::string>{"-b", *r.batch_file, "-P", "2222", "-o",
                                                    "ControlPath=\"" + socket + "\"", "-o", "StrictHostKeyChecking=yes",
                                                    "-o", "UserKnownHostsFile=\"" + r.known_hosts + "\"", "-o",
                                                    "GlobalKnownHostsFile=/dev/null", "ann@[::1]"}));
  EXPECT_EQ(client.env.at("SHELL"), "/bin/sh");
  // The client uses the master's connection and is not given the password.
  EXPECT_EQ(client.env.count("TANDEMIX_SSHFS_PASSWORD"), 0u);
  // The master object is gone once the transfer returns, and its socket with it.
  EXPECT_FALSE(fs::exists(socket));
}

TEST_F(SftpTransferFakeTest, MissingMarkersOrAFailedStatusFailWithTheClientsWords) {
  port_ = 22;
  host_ = "127.0.0.1";
  std::ofstream(tmp_ / "a.txt") << "x";
  // The client ends without printing markers, so the upload counts as failed although nothing
  // reports an error.
  write("sftp.nomarkers", "");
  auto r = request(tmp_ / "a.txt", "a.txt");
  auto failed = run_sftp_transfer(r);
  ASSERT_FALSE(failed);
  // The bare sentence: there was nothing in the output worth quoting.
  EXPECT_EQ(failed.error().text(), "Direkte SFTP-Kopie fehlgeschlagen");
  fs::remove(fakes_ / "sftp.nomarkers");
  // Now the markers come but the exit status is 1, which has to fail as well.
  write("sftp.status", "1");
  write("ssh.mode", "ready");
  auto again = request(tmp_ / "a.txt", "a.txt");
  failed = run_sftp_transfer(again);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().text(), HasSubstr("Direkte SFTP-Kopie fehlgeschlagen"));
  // The master itself ends before a socket appears, so this text comes from the wait for the login
  // and not from the client.
  write("ssh.mode", "denied");
  auto denied = request(tmp_ / "a.txt", "a.txt");
  failed = run_sftp_transfer(denied);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "Direkte SFTP-Kopie fehlgeschlagen: Permission denied (publickey,password).");
  EXPECT_TRUE(sockets_in(support()).empty());
}

TEST_F(SftpTransferFakeTest, CancelWhileTheMasterStartsEndsAtOnceWithoutASocket) {
  port_ = 22;
  host_ = "127.0.0.1";
  // No socket appears in this mode, so the transfer stays in its wait until the cancel.
  write("ssh.mode", "never");
  std::ofstream(tmp_ / "a.txt") << "x";
  auto r = request(tmp_ / "a.txt", "a.txt");
  std::thread canceller([&] {
    // Waiting for the process id places the cancel after the start of ssh, so there is a process
    // to end.
    const pid_t master = pid_of("ssh");
    EXPECT_GT(master, 0);
    r.cancel.cancel();
  });
  auto failed = run_sftp_transfer(r);
  // Joined before the assertions: an early return with the thread still joinable would end the
  // whole test program.
  canceller.join();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "Kopieren nach SFTP wurde abgebrochen");
  EXPECT_TRUE(sockets_in(support()).empty());
  // Checked without a retry, because the master's destructor has killed the process and waited for
  // it.
  EXPECT_TRUE(process_gone(pid_of("ssh")));
}

TEST_F(SftpTransferFakeTest, CancelMidUploadStopsClientAndMasterAndRemovesTheSocket) {
  port_ = 22;
  host_ = "127.0.0.1";
  write("sftp.pause", "30");
  std::ofstream(tmp_ / "a.txt") << std::string(1000, 'x');
  auto r = request(tmp_ / "a.txt", "a.txt");
  // Written by the progress callback and read by the cancelling thread, hence atomic.
  std::atomic<int> highest{0};
  // Takes the place of the fixture's recording callback; this test needs only the latest
  // percentage.
  r.progress = [&](const SftpProgressEvent& e) {
    if (e.kind == SftpProgressEvent::Kind::Percent) highest = e.percent;
  };
  std::thread canceller([&] {
    // Waits at most 500 times 10 ms, about five seconds, for half of the upload. It cancels even
    // if that was not reached, so the test cannot hang here.
    for (int i = 0; i < 500 && highest < 50; ++i) std::this_thread::sleep_for(milliseconds(10));
    r.cancel.cancel();
  });
  auto failed = run_sftp_transfer(r);
  canceller.join();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "Kopieren nach SFTP wurde abgebrochen");
  EXPECT_EQ(highest, 50);  // the fake's meter line was read before the cancel
  const pid_t client = pid_of("sftp");
  const pid_t master = pid_of("ssh");
  // Both processes get up to 100 rounds of 20 ms, about two seconds, to disappear before the final
  // checks.
  for (int i = 0; i < 100 && !(process_gone(client) && process_gone(master)); ++i) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_TRUE(process_gone(client));
  EXPECT_TRUE(process_gone(master));
  EXPECT_TRUE(sockets_in(support()).empty());
}

}  // namespace
}  // namespace tandemix::remote
