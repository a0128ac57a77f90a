#include "remote/host_keys.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "remote/known_hosts.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using std::chrono::milliseconds;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "ED25519 SHA256:…" for a key file, from ssh-keygen's own "-lf".
std::string fingerprint_of(const std::string& key) {
  ChildRequest request;
  request.program = "/usr/bin/ssh-keygen";
  request.args = {"-lf", key + ".pub"};
  const std::string line = run_child(request).value().out;  // "256 SHA256:x no comment (ED25519)"
  const size_t open = line.rfind('(');
  const std::string type = line.substr(open + 1, line.rfind(')') - open - 1);
  const size_t start = line.find(' ') + 1;
  return type + " " + line.substr(start, line.find(' ', start) - start);
}

std::string text_of(const Status& s) { return s ? std::string() : s.error().text(); }

// A private sshd with its own host keys, and the program's known_hosts in a data folder of its own.
class HostKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "sshd needs root";
    ed25519_ = make_ssh_key(tmp_ / "ed25519", "ed25519");
    ecdsa_ = make_ssh_key(tmp_ / "ecdsa", "ecdsa");
  }
  void start(const std::vector<std::string>& keys) {
    const int port = sshd_.port() ? sshd_.port() : free_tcp_port();
    sshd_.stop();
    sshd_ = serve_sshd(tmp_.path(), keys, port);
    ASSERT_TRUE(sshd_.ok()) << sshd_.log();
  }
  std::uint16_t port() const { return static_cast<std::uint16_t>(sshd_.port()); }
  std::string known_hosts() const { return known_hosts_file().value(); }
  std::string pattern() const { return "[127.0.0.1]:" + std::to_string(port()); }

  TempFolder tmp_;
  ScopedEnv data_{"XDG_DATA_HOME", tmp_ / "data"};
  std::string ed25519_, ecdsa_;
  BackgroundServer sshd_;
};

TEST_F(HostKeysTest, FingerprintsAreSshKeygensAndTrustingThemStoresTheScan) {
  start({ed25519_, ecdsa_});
  const std::vector<std::string> shown = {fingerprint_of(ed25519_), fingerprint_of(ecdsa_)};
  auto first = remote_host_keys("127.0.0.1", port());
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first.value().host, "127.0.0.1");
  EXPECT_EQ(first.value().port, port());
  EXPECT_EQ(std::set<std::string>(first.value().fingerprints.begin(), first.value().fingerprints.end()),
            std::set<std::string>(shown.begin(), shown.end()));
  EXPECT_EQ(first.value().fingerprints.size(), 2u);
  EXPECT_EQ(first.value().fingerprints[0].rfind("ED25519 SHA256:", 0) == 0 ||
                first.value().fingerprints[0].rfind("ECDSA SHA256:", 0) == 0,
            true);
  EXPECT_FALSE(first.value().trusted);
  EXPECT_FALSE(first.value().changed) << "first contact";
  EXPECT_EQ(is_host_key_known("127.0.0.1", port()).value(), false);

  ASSERT_EQ(text_of(remote_trust_host("127.0.0.1", port(), shown)), "");
  const std::string stored = read_file(known_hosts());
  EXPECT_NE(stored.find(pattern() + " ssh-ed25519 "), std::string::npos) << stored;
  EXPECT_NE(stored.find(pattern() + " ecdsa-sha2-nistp256 "), std::string::npos) << stored;
  struct stat st {};
  ASSERT_EQ(stat(known_hosts().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(is_host_key_known("127.0.0.1", port()).value(), true);
  auto again = remote_host_keys("127.0.0.1", port());
  EXPECT_TRUE(again.value().trusted);
  EXPECT_FALSE(again.value().changed);
  EXPECT_EQ(remote_host_keys_json(again.value()).find(R"({"host":"127.0.0.1","port":)"), 0u);
}

TEST_F(HostKeysTest, OtherFingerprintsThanTheServersAreRefusedAndTheFileKept) {
  start({ed25519_});
  const std::string other = make_ssh_key(tmp_ / "other", "ed25519");
  std::ofstream(known_hosts()) << "kept.example.com ssh-ed25519 AAAA\n";
  EXPECT_EQ(text_of(remote_trust_host("127.0.0.1", port(), {fingerprint_of(other)})), "err.remote.hostKeyChanged");
  EXPECT_EQ(text_of(remote_trust_host("127.0.0.1", port(), {fingerprint_of(ed25519_), fingerprint_of(other)})),
            "err.remote.hostKeyChanged");
  EXPECT_EQ(text_of(remote_trust_host("127.0.0.1", port(), {})), "err.remote.keyscan");
  EXPECT_EQ(read_file(known_hosts()), "kept.example.com ssh-ed25519 AAAA\n");
}

TEST_F(HostKeysTest, ARotatedKeyIsChangedNotNewAndAnEcdsaOnlyServerCanBeTrusted) {
  start({ecdsa_});
  ASSERT_EQ(text_of(remote_trust_host("127.0.0.1", port(), {fingerprint_of(ecdsa_)})), "");
  EXPECT_TRUE(remote_host_keys("127.0.0.1", port()).value().trusted) << "every key type counts";

  start({make_ssh_key(tmp_ / "rotated", "ecdsa")});
  auto rotated = remote_host_keys("127.0.0.1", port());
  ASSERT_TRUE(rotated);
  EXPECT_FALSE(rotated.value().trusted);
  EXPECT_TRUE(rotated.value().changed);
  EXPECT_EQ(rotated.value().fingerprints, std::vector<std::string>{fingerprint_of(tmp_ / "rotated")});
  EXPECT_EQ(is_host_key_known("127.0.0.1", port()).value(), true) << "an entry exists; ssh refuses the key";
}

TEST_F(HostKeysTest, TrustingReplacesOnlyThePatternsLines) {
  start({ed25519_});
  const std::string p = pattern();
  std::ofstream(known_hosts()) << "# a comment\n"
                               << "127.0.0.1 ssh-ed25519 AAAAport22\n"
                               << "\n"
                               << "other.example.com," << p << " ssh-ed25519 AAAAcommalist\n"
                               << p << "0 ssh-ed25519 AAAAlongername\n"
                               << "|1|hashedsalt=|hashedhost= ssh-ed25519 AAAAhashed\n"
                               << p << " ssh-rsa AAAAold\n";
  ASSERT_EQ(text_of(remote_trust_host("127.0.0.1", port(), {fingerprint_of(ed25519_)})), "");
  const std::string stored = read_file(known_hosts());
  const std::string pub = read_file(ed25519_ + ".pub");
  const std::string key = pub.substr(0, pub.find(' ', pub.find(' ') + 1));  // "ssh-ed25519 AAAA…"
  EXPECT_EQ(stored, "127.0.0.1 ssh-ed25519 AAAAport22\n" + p + "0 ssh-ed25519 AAAAlongername\n" +
                        "|1|hashedsalt=|hashedhost= ssh-ed25519 AAAAhashed\n" + p + " " + key + "\n");
}

TEST_F(HostKeysTest, AFileThatIsNoTextIsKeptWholeAndTheTrustRefused) {
  start({ed25519_});
  const std::string unreadable = "caf\xe9.example.com ssh-ed25519 AAAA\n" + pattern() + " ssh-rsa AAAAold\n";
  std::ofstream(known_hosts(), std::ios::binary) << unreadable;
  EXPECT_EQ(text_of(remote_trust_host("127.0.0.1", port(), {fingerprint_of(ed25519_)})), "err.remote.noAppDir");
  EXPECT_EQ(read_file(known_hosts()), unreadable);
  const auto leftovers = std::distance(fs::directory_iterator(fs::path(known_hosts()).parent_path()), {});
  EXPECT_EQ(leftovers, 1) << "no sibling left behind";
}

TEST_F(HostKeysTest, IPv6InBracketsIsScannedAndStoredWithoutThem) {
  start({ed25519_});
  auto keys = remote_host_keys("[::1]", port());
  ASSERT_TRUE(keys) << keys.error().text();
  EXPECT_EQ(keys.value().host, "[::1]");
  ASSERT_EQ(text_of(remote_trust_host("[::1]", port(), keys.value().fingerprints)), "");
  EXPECT_EQ(read_file(known_hosts()).rfind("[::1]:" + std::to_string(port()) + " ssh-ed25519 ", 0), 0u);
  EXPECT_TRUE(remote_host_keys("::1", port()).value().trusted);
  EXPECT_EQ(known_hosts_host_pattern("[::1]", 22), "::1");
  EXPECT_EQ(known_hosts_host_pattern("h", 22), "h");
  EXPECT_EQ(known_hosts_host_pattern("h", 2222), "[h]:2222");
}

TEST_F(HostKeysTest, FingerprintsThatCannotBeMadeLeaveAnEmptyListButNoTrust) {
  start({ed25519_});
  // ssh-keygen answers look-ups as usual, but its fingerprinting fails or hangs.
  for (const char* behaviour : {"exit 127", "exec sleep 30"}) {
    SCOPED_TRACE(behaviour);
    const std::string fake = tmp_ / "ssh-keygen";
    std::ofstream(fake) << "#!/bin/sh\n[ \"$1\" = -l ] && { " << behaviour << "; }\nexec /usr/bin/ssh-keygen \"$@\"\n";
    fs::permissions(fake, fs::perms::owner_all);
    ScopedProgramOverride entry(Program::SshKeygen, fake);
    HostKeyLimits limits;
    limits.fingerprint = milliseconds(500);
    auto keys = remote_host_keys("127.0.0.1", port(), limits);
    ASSERT_TRUE(keys) << keys.error().text();
    EXPECT_TRUE(keys.value().fingerprints.empty());
    EXPECT_EQ(text_of(remote_trust_host("127.0.0.1", port(), {fingerprint_of(ed25519_)}, limits)), "err.remote.keyscan");
  }
}

TEST(HostKeyScan, AClosingServerHasNoKeyAndASilentOneTimesOut) {
  TempFolder tmp;
  ScopedEnv data("XDG_DATA_HOME", tmp.path());
  RawListener closing(true);
  EXPECT_EQ(remote_host_keys("127.0.0.1", closing.port()).error().text(), "err.remote.noHostKey");
  EXPECT_EQ(text_of(remote_trust_host("127.0.0.1", closing.port(), {"ED25519 SHA256:x"})), "err.remote.noHostKey");
  RawListener silent(false);
  HostKeyLimits limits;
  limits.scan = milliseconds(700);
  EXPECT_EQ(remote_host_keys("127.0.0.1", silent.port(), limits).error().text(), "err.remote.keyscanTimeout");
  EXPECT_FALSE(fs::exists(tmp / "Tandemix/Remote/known_hosts")) << "a failed scan touches nothing";
}

TEST(HostKeyScan, HostAndPortAreCheckedBeforeAnythingRuns) {
  EXPECT_EQ(remote_host_keys("bad host", 22).error().text(), "err.remote.host");
  EXPECT_EQ(remote_host_keys("h", 0).error().text(), "err.remote.port");
  EXPECT_EQ(text_of(remote_trust_host("-oProxyCommand=x", 22, {"x"})), "err.remote.host");
}

}  // namespace
}  // namespace tandemix::remote
