/*
 * Calls the remote commands by name, as the page does, and compares the exact answers: refusals as
 * keys, the mount list as serialized text, and passwords and secrets by saving and reading them
 * back. The mount registry is shared by the whole process, so the fixture empties it around each
 * test. Only the keychain test needs a session of its own.
 */
#include "remote/remote_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../../tests/support/keyring_session.h"
#include "../../tests/support/scratch_dir.h"
#include "core/dispatch_test_util.h"
#include "remote/mount_registry.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

using nlohmann::json;

// The remote commands through the real command table, as the page calls them.
class RemoteCommandsTest : public ::testing::Test {
 protected:
  // Emptied before the test as well as after it, so records left by other code in this process
  // cannot show up in the list.
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  testing_support::Answer call(const std::string& name, json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  // The port is passed as json so that a test can send a number or null, which means no port was
  // given.
  static json spec(json port) {
    return {{"protocol", "sftp"}, {"host", "files.example.com"}, {"port", port}, {"username", "ann"},
            {"path", ""}, {"label", ""}, {"domain", ""}, {"basePath", ""}, {"vendor", ""}};
  }
  // Must stay above `data_`, whose initializer reads its path. Members are destroyed in reverse
  // order, so the variable is dealt with before the folder.
  testing::ScratchDir scratch_;
  testing::ScopedEnv data_{"XDG_DATA_HOME", scratch_.path()};
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(RemoteCommandsTest, RefusalsComeBackAsTheirKeys) {
  struct Case {
    const char* command;
    json payload;
    const char* error;
  };
  json bad_host = spec(nullptr);
  bad_host["host"] = "bad host";
  // Each row has one thing wrong, so the expected key shows which check answered. A blank profile
  // id counts as none, a secret may not hold a line break, and an existing folder is still refused
  // for unmounting when no mount is registered for it.
  const Case cases[] = {
      {"remote_trust_host", {{"host", "h"}, {"port", 22}},
       "invalid args `fingerprints` for command `remote_trust_host`: command remote_trust_host missing required key "
       "fingerprints"},
      {"remote_trust_host", {{"host", "bad host"}, {"port", nullptr}, {"fingerprints", {"ED25519 SHA256:x"}}},
       "err.remote.host"},
      {"remote_host_keys", {{"host", "h"}, {"port", 0}}, "err.remote.port"},
      {"mount_remote", {{"spec", bad_host}, {"password", "pw"}, {"allowInsecure", false}}, "err.remote.host"},
      {"mount_remote", {{"spec", spec(22)}, {"password", ""}, {"allowInsecure", false}}, "err.remote.emptyPassword"},
      {"unmount_remote", {{"path", scratch_.path()}}, "err.remote.notOurs"},
      {"save_remote_password", {{"spec", spec(22)}, {"password", ""}}, "err.remote.emptyPassword"},
      {"has_object_storage_secret", {{"profileId", " "}}, "err.objectStorage.profile"},
      {"save_object_storage_secret", {{"profileId", "p"}, {"secret", "a\nb"}}, "err.objectStorage.secret"},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.command, c.payload);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_EQ(answer.error, c.error) << c.command;
  }
}

TEST_F(RemoteCommandsTest, RemoteMountsListsTheRegisteredDrivesInTheirKeyOrder) {
  EXPECT_EQ(call("remote_mounts", json::object()).serialized, "[]");
  const std::string folder = scratch_.path() + "/objects";
  std::filesystem::create_directories(folder);
  remote::MountRecord r;
  r.mount_path = folder;
  r.home_path = folder;
  r.label = "objects";
  r.descriptor = "s3://p1";
  // The profile is part of the record but does not appear in the answer below, which has four keys
  // only.
  r.object_storage = [] { remote::ObjectStorageProfile p; p.id = "p1"; return p; }();
  remote::lock_mount_registry().records().push_back(std::move(r));
  // Compared as text, because comparing json objects would not notice a changed key order.
  EXPECT_EQ(call("remote_mounts", json::object()).serialized,
            R"([{"path":")" + folder + R"(","homePath":")" + folder +
                R"(","label":"objects","descriptor":"s3://p1"}])");
}

TEST_F(RemoteCommandsTest, PasswordsAndSecretsGoThroughTheKeychain) {
  TX_RERUN_IN_KEYRING_SESSION();
  // With nothing stored the answer is null and not an error.
  EXPECT_EQ(call("load_remote_password", {{"spec", spec(nullptr)}}).value, nullptr);
  ASSERT_TRUE(call("save_remote_password", {{"spec", spec(nullptr)}, {"password", " pw "}}).ok);
  // Saved without a port and found with 22: for sftp both name the same entry. The spaces around
  // "pw" must survive, so the password is not trimmed.
  EXPECT_EQ(call("load_remote_password", {{"spec", spec(22)}}).value, " pw ");
  // This command answers only yes or no; the secret itself does not come back to the page.
  EXPECT_EQ(call("has_object_storage_secret", {{"profileId", "p1"}}).value, false);
  ASSERT_TRUE(call("save_object_storage_secret", {{"profileId", "p1"}, {"secret", "key"}}).ok);
  EXPECT_EQ(call("has_object_storage_secret", {{"profileId", "p1"}}).value, true);
  ASSERT_TRUE(call("forget_object_storage_secret", {{"profileId", "p1"}}).ok);
  ASSERT_TRUE(call("forget_object_storage_secret", {{"profileId", "p1"}}).ok) << "a missing item is no failure";
  EXPECT_EQ(call("has_object_storage_secret", {{"profileId", "p1"}}).value, false);
}

}  // namespace
}  // namespace tandemix
