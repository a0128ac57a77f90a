// Real davfs2 mounts of a loopback server, in a private mount namespace: the mount table calls
// one a WebDAV volume, the keyring's login is found for it, and a copy job reaches its server;
// an anonymous share is written and deleted on through its mount.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "platform/program_paths.h"
#include "volumes/delete_plan.h"
#include "volumes/mount_table.h"
#include "volumes/webdav_lookup.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/network_password_items.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/webdav_servers.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

bool run_program(const std::string& program, std::vector<std::string> args) {
  ChildRequest request;
  request.program = program;
  request.args = std::move(args);
  request.timeout = std::chrono::seconds(60);
  auto outcome = run_child(std::move(request));
  return outcome.ok() && outcome.value().succeeded();
}

// Unmounts at the end, so that the davfs2 daemon never outlives the test.
struct Unmount {
  std::string point;
  ~Unmount() { run_program("/usr/bin/umount", {point}); }
};

// rclone serving folder/server over http (empty user and password: anonymously), and the empty
// folder folder/mnt to mount it on.
struct DavServer {
  DavServer(const std::string& user, const std::string& pass)
      : server(test_support::serve_rclone_webdav_http(root, user, pass)) {
    fs::create_directories(point);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/"; }

  test_support::TempFolder folder;
  const std::string root = folder / "server";
  const std::string point = folder / "mnt";
  test_support::BackgroundServer server;
};

TEST(DavfsVolume, ACopyJobReachesTheServerOfARealMount) {
  if (geteuid() != 0) GTEST_SKIP() << "davfs2 mounts need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  TX_RERUN_IN_KEYRING_SESSION();
  DavServer dav("ann", "pw");
  ASSERT_TRUE(dav.server.ok()) << dav.server.log();
  const test_support::TempFolder& folder = dav.folder;
  const std::string &root = dav.root, &point = dav.point, url = dav.url();
  ASSERT_TRUE(test_support::store_network_password(
      {{"server", "127.0.0.1"}, {"port", std::to_string(dav.server.port())}, {"protocol", "http"}, {"user", "ann"}}, "pw"));

  // davfs2 reads its own login from a secrets file; folder reads need buf_size 64 on newer kernels.
  std::ofstream(folder / "secrets") << url << " ann pw\n";
  fs::permissions(folder / "secrets", fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(folder / "davfs2.conf") << "secrets " << (folder / "secrets") << "\nuse_locks 0\nbuf_size 64\n";
  ASSERT_TRUE(run_program("/usr/bin/mount", {"-t", "davfs", "-o", "conf=" + (folder / "davfs2.conf"), url, point}));
  Unmount unmount{point};

  EXPECT_EQ(volumes::read_mount_table().at(point), "webdav");
  EXPECT_EQ(volumes::read_mount_sources().at(point).device, url);
  const auto target = volumes::resolve_webdav_target(point + "/sub/f.txt");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->url, url);
  EXPECT_EQ(target->mount_point, point);
  EXPECT_EQ(target->user, "ann");
  EXPECT_EQ(target->password, "pw");

  test_support::TempFolder fakes;
  ScopedProgramOverride curl(Program::Curl, test_support::write_recording_curl(fakes.path()));
  copy_test::write_file(folder / "f.txt", "through the server");
  copy_test::RecordingSink events;
  EXPECT_EQ(run_copy_job(CopyJob{"job-d", JobKind::Copy, {{folder / "f.txt", point + "/f.txt", false}}, std::nullopt},
                         CancelFlag(), events.sink(), program_copy_routes()),
            std::nullopt);
  EXPECT_EQ(copy_test::read_file(root + "/f.txt"), "through the server");
  std::vector<std::string> methods;
  for (const auto& call : test_support::read_recorded_curl(fakes.path())) methods.push_back(test_support::recorded_method(call));
  EXPECT_EQ(methods, (std::vector<std::string>{"PROPFIND", "PUT", "PROPFIND"}));
}

// An anonymous share: no login in the keyring, and davfs2 asks for none. Copies and deletes go
// through the mount; no request of the program's own reaches the server.
TEST(DavfsVolume, AnAnonymousShareTakesCopiesAndDeletesThroughItsMount) {
  if (geteuid() != 0) GTEST_SKIP() << "davfs2 mounts need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  TX_RERUN_IN_KEYRING_SESSION();
  DavServer dav("", "");
  ASSERT_TRUE(dav.server.ok()) << dav.server.log();
  const test_support::TempFolder& folder = dav.folder;
  const std::string &root = dav.root, &point = dav.point, url = dav.url();
  std::ofstream(folder / "davfs2.conf") << "ask_auth 0\nuse_locks 0\nbuf_size 64\ndelay_upload 0\n";
  const std::vector<std::string> mount = {"-t", "davfs", "-o", "conf=" + (folder / "davfs2.conf"), url, point};
  ASSERT_TRUE(run_program("/usr/bin/mount", mount));
  std::unique_ptr<Unmount> unmount(new Unmount{point});
  ASSERT_EQ(volumes::read_mount_table().at(point), "webdav");
  ASSERT_FALSE(volumes::resolve_webdav_target(point + "/f.txt"));

  test_support::TempFolder fakes;
  ScopedProgramOverride curl(Program::Curl, test_support::write_recording_curl(fakes.path()));
  copy_test::write_file(folder / "f.txt", "through the mount");
  fs::create_directories(folder / "sub/deeper");
  copy_test::write_file(folder / "sub/deeper/g.txt", "nested");
  copy_test::RecordingSink events;
  EXPECT_EQ(run_copy_job(CopyJob{"job-a", JobKind::Copy,
                                 {{folder / "f.txt", point + "/f.txt", false}, {folder / "sub", point + "/sub", false}},
                                 std::nullopt},
                         CancelFlag(), events.sink(), program_copy_routes()),
            std::nullopt);
  unmount.reset();  // davfs2 has sent everything once its unmount returns
  EXPECT_EQ(copy_test::read_file(root + "/f.txt"), "through the mount");
  EXPECT_EQ(copy_test::read_file(root + "/sub/deeper/g.txt"), "nested");

  ASSERT_TRUE(run_program("/usr/bin/mount", mount));
  unmount.reset(new Unmount{point});
  volumes::DeleteEvents deleted{[](const JobProgress&) {}, [](const std::string&) {}};
  EXPECT_EQ(volumes::delete_network_paths({"job-del", {point + "/f.txt", point + "/sub"}}, deleted), std::nullopt);
  EXPECT_FALSE(fs::exists(root + "/f.txt"));
  EXPECT_FALSE(fs::exists(root + "/sub"));
  EXPECT_TRUE(test_support::read_recorded_curl(fakes.path()).empty());
}

}  // namespace
}  // namespace tandemix
