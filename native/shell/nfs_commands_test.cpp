/*
 * Tests mount_nfs from the page's payload to the mounted folder. The first test sends specs that
 * must be refused, some while the arguments are read and some by the checks on the request. The
 * second mounts through a fake mount program and then runs the exit clean-up. Both share the
 * process-wide mount registry, which the fixture empties before and after.
 */
#include "volumes/nfs_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "core/dispatch_test_util.h"
#include "platform/program_paths.h"
#include "remote/drive_folders.h"
#include "remote/mount_registry.h"
#include "shell/cleanup.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

using nlohmann::json;

// mount_nfs through the real command table, as the page calls it.
class NfsCommandsTest : public ::testing::Test {
 protected:
  // Emptied on both sides: records left by an earlier test must not count here, and a test that
  // stops at a failed assertion must not pass its own on.
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  testing_support::Answer call(json spec) {
    return testing_support::call_command("mount_nfs", json{{"spec", std::move(spec)}}, &app_, &state_);
  }
  test_support::TempFolder tmp_;
  // Needs tmp_ to be built already, so it stays declared after it. Mount folders are created below
  // this data folder.
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path()};
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(NfsCommandsTest, TheBridgeNamesTheBadKeyAndTheCommand) {
  const std::string prefix = "invalid args `spec` for command `mount_nfs`: NfsSpec key ";
  const std::pair<json, std::string> cases[] = {
      {json{{"path", "/export"}}, prefix + "\"host\": expected a string, found no value"},
      {json{{"host", "nas"}, {"path", "/export"}, {"version", "v5"}},
       prefix + "\"version\": expected one of \"auto\", \"v2\", \"v3\", \"v4\", \"v41\", found string \"v5\""},
      {json{{"host", "nas"}, {"path", "/export"}, {"transport", "TCP"}},
       prefix + "\"transport\": expected one of \"auto\", \"tcp\", \"udp\", found string \"TCP\""},
      {json{{"host", "nas"}, {"path", "/export"}, {"noLocks", "yes"}},
       prefix + "\"noLocks\": expected a boolean, found string \"yes\""},
      // Read with every default (security auto, no consent), the request meets the checks.
      {json{{"host", "nas"}, {"path", "/export"}}, "err.nfs.insecureNotConfirmed"},
      {json{{"host", "10.0.0.1"}, {"path", "/export"}, {"security", "sys"}, {"colour", 3}},
       "err.nfs.insecureNotConfirmed"},
      {json{{"host", "nas.local"}, {"path", "/export"}, {"allowInsecure", true}}, "err.nfs.hostnameNeedsKerberos"},
  };
  // The first four specs fail while being read, and their message names the key. The last three
  // are read successfully, even with the unknown key "colour", and fail later with an error key.
  for (const auto& [spec, error] : cases) {
    const auto answer = call(spec);
    EXPECT_FALSE(answer.ok) << spec.dump();
    EXPECT_EQ(answer.error, error) << spec.dump();
  }
}

// A drive made through the command is unmounted by the exit clean-up like every own drive.
TEST_F(NfsCommandsTest, TheExitCleanUpUnmountsAnNfsDrive) {
  // Has to come before anything is mounted, so that the mounts made below stay out of the system's
  // own mount table.
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TempFolder bin;
  fakes::FakeProgram fake(bin.path(), "mount", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/mount");
  std::ofstream(fake.path() + ".tmpfs") << "";
  ScopedProgramOverride mount(Program::Mount, fake.path());
  // Consent together with a numeric address gets past the checks; the host name "nas.local" with
  // the same consent is refused in the test above.
  const auto answer = call(json{{"host", "127.0.0.1"}, {"path", "/export"}, {"security", "sys"}, {"allowInsecure", true}});
  ASSERT_TRUE(answer.ok) << answer.error;
  // The drive's folder takes its name from the export path, "/export" giving "export".
  const std::string folder = tmp_.path() + "/Tandemix/Remote/Volumes/export";
  EXPECT_EQ(answer.value, json(folder));
  // Shows that something is really mounted there; otherwise the clean-up below could pass with
  // nothing to unmount.
  ASSERT_TRUE(remote::is_mount_point(folder));
  unmount_all_on_exit();
  // The clean-up must remove the folder as well as unmount it, and leave no record of the drive.
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(remote::copy_mount_records().empty());
}

}  // namespace
}  // namespace tandemix
