#include "volumes/volume_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/dispatch_test_util.h"
#include "platform/program_paths.h"
#include "shell/command_call_test_util.h"
#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// The volume and disk-image commands through the real command table, as the page calls them.
class VolumeCommandsTest : public ::testing::Test {
 protected:
  testing_support::Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  testing::ScratchDir scratch_;
  const std::string root_ = scratch_.path();
  testing::ScopedEnv home_{"HOME", root_};
  testing_support::FakeApp app_;
  ManagedState state_;
};

// The page names images with a tilde; each command expands it before looking at the file (an
// unexpanded path would answer "no such file" for the empty image here).
TEST_F(VolumeCommandsTest, ImagePathsAreExpandedAndAnImageThatIsNotAttachedSaysSo) {
  fs::create_directory(root_ + "/Downloads");
  std::ofstream(root_ + "/Downloads/x.dmg") << "";
  const auto found = call("find_dmg_mount", {{"path", "~/Downloads/x.dmg"}});
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_TRUE(found.value.is_null());
  const std::pair<const char*, const char*> cases[] = {
      {"mount_dmg", "Die Datei ist kein Disk-Image"},
      {"detach_dmg", "Image ist nicht gemountet"},
  };
  for (const auto& [name, text] : cases) {
    const auto answer = call(name, {{"path", "~/Downloads/x.dmg"}});
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.error, text) << name;
  }
}

TEST_F(VolumeCommandsTest, EjectRefusesAHomeFolderAndVolumesAnswerAList) {
  fs::create_directory(root_ + "/x");
  const auto ejected = call("eject_volume", {{"path", "~/x"}});
  EXPECT_FALSE(ejected.ok);
  EXPECT_EQ(ejected.error, "err.eject.invalidMount");
  const auto volumes = call("list_volumes", nlohmann::json::object());
  ASSERT_TRUE(volumes.ok) << volumes.error;
  ASSERT_TRUE(volumes.value.is_array());
  for (const auto& entry : volumes.value) {
    ASSERT_EQ(entry.size(), 3u);
    EXPECT_TRUE(entry["name"].is_string() && entry["path"].is_string() && entry["kind"].is_string());
  }
}

}  // namespace
}  // namespace tandemix
