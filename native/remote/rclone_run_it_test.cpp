// Running rclone against `rclone serve webdav` over HTTPS on 127.0.0.1.
#include "remote/rclone_run.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/scoped_env.h"
#include "remote/keychain.h"
#include "remote/rclone_env.h"
#include "remote/rclone_list.h"

namespace tandemix::remote {
namespace {

using namespace test_support;

class RcloneRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp_ / "dav/sub");
    std::ofstream(tmp_ / "dav/sub/a.txt") << "abc";
    ASSERT_TRUE(make_tls_certificate(tmp_.path()));
    server_ = serve_rclone_webdav(tmp_ / "dav", "ann", kPassword, tmp_.path());
    ASSERT_TRUE(server_.ok()) << server_.log();
    spec_.protocol = RemoteProtocol::Webdav;
    spec_.host = "127.0.0.1";
    spec_.port = static_cast<std::uint16_t>(server_.port());
    spec_.username = "ann";
  }
  // Lists the folder "sub" of the server with the given obscured password.
  Result<ChildOutcome> list_sub(const std::optional<std::string>& obscured) {
    return run_remote_rclone(spec_, obscured, {"lsjson", "--no-mimetype", "TANDEMIX:sub"});
  }

  static constexpr const char* kPassword = " p\"w 'ä$(x)\\ ";
  TempFolder tmp_;
  ScopedEnv ca_{"RCLONE_CA_CERT", tmp_ / "cert.pem"};
  BackgroundServer server_;
  RemoteSpec spec_;
};

TEST_F(RcloneRunTest, AnObscuredPasswordIsAcceptedByARealListing) {
  auto obscured = obscure_password(find_rclone_binary().value(), kPassword);
  ASSERT_TRUE(obscured) << obscured.error().text();
  EXPECT_EQ(obscured.value().find("p\"w"), std::string::npos);
  auto listed = list_sub(obscured.value());
  ASSERT_TRUE(listed) << listed.error().text();
  ASSERT_TRUE(listed.value().succeeded()) << listed.value().err;
  auto entries = parse_rclone_list(listed.value().out, "unreadable");
  ASSERT_TRUE(entries) << entries.error().text();
  ASSERT_EQ(entries.value().size(), 1u);
  EXPECT_EQ(entries.value()[0].name, "a.txt");
  EXPECT_EQ(entries.value()[0].size, 3);

  auto refused = list_sub(obscure_password(find_rclone_binary().value(), "wrong").value());
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused.value().succeeded()) << "a non-zero status is the caller's to judge";
}

TEST_F(RcloneRunTest, WithoutAnObscuredPasswordTheKeychainsIsUsed) {
  TX_RERUN_IN_KEYRING_SESSION();
  EXPECT_EQ(list_sub(std::nullopt).error().text(), "err.remote.emptyPassword");
  ASSERT_TRUE(save_remote_password(spec_, kPassword));
  auto listed = list_sub("");
  ASSERT_TRUE(listed) << listed.error().text();
  EXPECT_TRUE(listed.value().succeeded()) << listed.value().err;
}

TEST(RcloneRun, ObscuringFailsClearly) {
  TempFolder tmp;
  fakes::FakeProgram rclone(tmp.path(), "rclone");
  rclone.hold();
  EXPECT_EQ(obscure_password(rclone.path(), "pw", std::chrono::milliseconds(300)).error().text(),
            "err.remote.keyscanTimeout");
  std::filesystem::remove(tmp / "rclone.hold");
  EXPECT_EQ(obscure_password(rclone.path(), "pw").error().text(), "err.remote.obscure") << "no output";
  rclone.set_output("OBSCURED\n");
  EXPECT_EQ(obscure_password(rclone.path(), "pw").value(), "OBSCURED");
  const auto calls = rclone.calls();
  EXPECT_EQ(calls.back().args, (std::vector<std::string>{"obscure", "-"}));
  EXPECT_EQ(calls.back().input, "pw") << "on standard input, no line feed added";
  rclone.set_status(1);
  EXPECT_EQ(obscure_password(rclone.path(), "pw").error().text(), "err.remote.obscure");
  EXPECT_EQ(obscure_password(tmp / "missing", "pw").error().text(), "err.remote.rcloneMissing");
}

}  // namespace
}  // namespace tandemix::remote
