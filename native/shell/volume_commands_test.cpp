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

TEST_F(VolumeCommandsTest, WithoutTheImageToolNothingIsAttachedAndTheToolIsNamed) {
  const auto found = call("find_dmg_mount", {{"path", "~/x.dmg"}});
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_TRUE(found.value.is_null());
  for (const char* name : {"mount_dmg", "detach_dmg"}) {
    const auto answer = call(name, {{"path", "~/x.dmg"}});
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.error, "hdiutil: hdiutil ist auf diesem System nicht verfügbar") << name;
  }
}

TEST_F(VolumeCommandsTest, ImagePathsAreExpandedBeforeTheToolSeesThem) {
  fakes::FakeProgram hdiutil(root_, "hdiutil", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/hdiutil");
  ScopedProgramOverride use_fake(Program::Hdiutil, hdiutil.path());
  std::ofstream(hdiutil.path() + ".info") << "================\nimage-path      : " << root_
                                          << "/Downloads/x.dmg\n/dev/disk4s1\tApple_HFS\t/Volumes/X\n";
  const auto found = call("find_dmg_mount", {{"path", "~/Downloads/x.dmg"}});
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.value, "/Volumes/X");
  const auto mounted = call("mount_dmg", {{"path", "~/Downloads/x.dmg"}});
  ASSERT_TRUE(mounted.ok) << mounted.error;
  EXPECT_EQ(mounted.value, "/Volumes/X");
  const auto detached = call("detach_dmg", {{"path", "~/Downloads/x.dmg"}});
  ASSERT_TRUE(detached.ok) << detached.error;
  EXPECT_TRUE(detached.value.is_null());
  EXPECT_EQ(hdiutil.calls().back().args, (std::vector<std::string>{"detach", "/dev/disk4s1"}));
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
