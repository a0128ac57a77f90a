// Shares mounted by address (Ctrl+K) through GVfs end with the program; shares mounted by
// others stay. Real WebDAV servers on 127.0.0.1, in a D-Bus session and mount namespace of its
// own.

#include <gtest/gtest.h>

#include <optional>

#include "../../tests/support/gvfs_session.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/main_loop.h"
#include "../../tests/support/temp_folder.h"
#include "core/dispatch_test_util.h"
#include "platform/desktop_mount.h"
#include "shell/cleanup.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

using nlohmann::json;
using test_support::BackgroundServer;

// An anonymous WebDAV server for `root`.
BackgroundServer serve_webdav(const std::string& root) {
  std::filesystem::create_directories(root);
  const int port = test_support::free_tcp_port();
  return BackgroundServer(
      test_support::rclone_serve_request("webdav", root, "", "", port, {}, test_support::DiskChanges::ShowAtOnce),
      port, root + ".webdav.log");
}

bool listed(int port) {
  return test_support::gio_mount_list().find("dav://127.0.0.1:" + std::to_string(port)) != std::string::npos;
}

TEST(ShareExit, AShareMountedByAddressIsUnmountedAtExitAndOneMountedByAnotherProgramStays) {
  TX_RERUN_IN_GVFS_SESSION();
  test_support::TempFolder dir;
  BackgroundServer theirs = serve_webdav(dir / "theirs");
  BackgroundServer ours = serve_webdav(dir / "ours");
  ASSERT_TRUE(theirs.ok()) << theirs.log();
  ASSERT_TRUE(ours.ok()) << ours.log();
  ASSERT_EQ(test_support::gio_mount({"dav://127.0.0.1:" + std::to_string(theirs.port()) + "/"}), "");

  testing_support::FakeApp app;
  ManagedState state;
  auto hooks = std::make_shared<DesktopMountHooks>();
  hooks->post_to_main = test_support::post_to_main_context;
  state.manage(hooks);
  const auto connect = [&](int port) {
    std::optional<testing_support::Answer> answer;
    test_support::beside_main_loop([&] {
      answer = testing_support::call_command(
          "mount_network_url",
          json{{"url", "http://127.0.0.1:" + std::to_string(port) + "/"}, {"allowInsecureLocal", true}}, &app, &state);
    });
    return *answer;
  };
  // The other program's share, connected again by address, is not taken over.
  for (const int port : {theirs.port(), ours.port()}) {
    const auto answer = connect(port);
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_TRUE(listed(port));
  }

  unmount_all_on_exit();
  EXPECT_FALSE(listed(ours.port())) << test_support::gio_mount_list();
  EXPECT_TRUE(listed(theirs.port())) << test_support::gio_mount_list();
}

}  // namespace
}  // namespace tandemix
