#include "volumes/network_share_commands.h"

#include <gtest/gtest.h>

#include "core/dispatch_test_util.h"
#include "platform/json_read.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

// The four commands through the real command table, with payloads read as the bridge reads them.
class NetworkShareCommandsTest : public ::testing::Test {
 protected:
  testing_support::Answer call(const std::string& name, const std::string& payload_text) {
    return testing_support::call_command(name, read_json_text(payload_text).value(), &app_, &state_);
  }
  testing::ScratchDir scratch_;
  testing::ScopedEnv data_{"XDG_DATA_HOME", scratch_.path()};
  testing_support::FakeApp app_;
  ManagedState state_;
};

// Refusals answer their key before anything is mounted; without the mount layer a valid
// address fails as a failed connection.
TEST_F(NetworkShareCommandsTest, MountAnswersTheCheckKeysAndFailsWithoutTheMountLayer) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"url":"webdav://server/x","allowInsecureLocal":true})", "err.network.scheme"},
      {R"({"url":"afp://192.168.1.20/vol","allowInsecureLocal":false})", "err.network.insecureConfirm"},
      {R"({"url":"smb://u@server/x","allowInsecureLocal":false})", "err.network.credentials"},
      {R"({"url":"smb://server/x","allowInsecureLocal":false})", "err.mount.failed"},
  };
  for (const auto& [payload, error] : cases) {
    SCOPED_TRACE(payload);
    const auto answer = call("mount_network_url", payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, error);
  }
}

// The bookmark commands with no file: an empty list, nothing to remove, the system's error for
// a folder that does not exist.
TEST_F(NetworkShareCommandsTest, BookmarkCommandsAnswerAnEmptyListAndUnknownUrls) {
  const auto listed = call("list_network_bookmarks", "{}");
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.serialized, "[]");
  const auto removed = call("remove_network_bookmark", R"({"url":"smb://server/x"})");
  EXPECT_EQ(removed.error, "Unbekanntes Netzwerk-Lesezeichen");
  const auto remembered = call("remember_network_volume", R"({"path":"/no/such/folder"})");
  EXPECT_EQ(remembered.error, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tandemix
