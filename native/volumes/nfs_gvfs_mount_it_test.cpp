// NFS exports mounted through GVfs's client against a real NFS server (nfs-ganesha) on
// 127.0.0.1, each test in a D-Bus session, mount and network namespace of its own.

#include "volumes/nfs_gvfs_mount.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "../../tests/support/gvfs_session.h"
#include "../../tests/support/nfs_gvfs_share.h"
#include "../../tests/support/nfs_server.h"
#include "../../tests/support/temp_folder.h"
#include "volumes/own_desktop_mounts.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using test_support::NfsServer;
using test_support::TempFolder;

NfsSpec request(const std::string& path) { return test_support::nfs_share_request(path); }
std::string mount(const NfsSpec& spec) { return test_support::mount_nfs_share(spec); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class NfsGvfsMountIt : public ::testing::Test {
 protected:
  // The server, started in the re-run only (it needs the namespaces the re-run gives).
  const NfsServer& serve() { return nfs_.emplace(dir_ / "nfs"); }

  TempFolder dir_;
  std::optional<NfsServer> nfs_;
};

TEST_F(NfsGvfsMountIt, AnExportIsMountedListedCopiedToDeletedAndUnmountedAtExit) {
  if (geteuid() != 0) GTEST_SKIP() << "rpcbind and nfs-ganesha need root";
  TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK();
  const NfsServer& nfs = serve();
  ASSERT_TRUE(nfs.ok()) << nfs.why();
  fs::create_directories(nfs.export_path() + "/docs");
  std::ofstream(nfs.export_path() + "/docs/readme.txt") << "from the server";
  std::ofstream(dir_ / "upload.bin", std::ios::binary) << std::string(300000, 'x') + "end";

  const std::string folder = mount(request(nfs.export_path()));
  ASSERT_EQ(folder.rfind(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/gvfs/nfs:", 0), 0u) << folder;
  EXPECT_EQ(read_file(folder + "/docs/readme.txt"), "from the server");

  // Copied into the share, the bytes arrive on the server; deleted there, they are gone.
  fs::copy_file(dir_ / "upload.bin", folder + "/docs/upload.bin");
  EXPECT_EQ(read_file(nfs.export_path() + "/docs/upload.bin"), read_file(dir_ / "upload.bin"));
  fs::remove_all(folder + "/docs");
  EXPECT_FALSE(fs::exists(nfs.export_path() + "/docs"));

  EXPECT_EQ(own_desktop_mounts(), std::vector<std::string>{"nfs://127.0.0.1" + nfs.export_path()});
  EXPECT_NE(test_support::gio_mount_list().find("nfs://127.0.0.1"), std::string::npos);
  unmount_own_desktop_mounts(std::chrono::seconds(15));
  EXPECT_EQ(test_support::gio_mount_list().find("nfs://127.0.0.1"), std::string::npos)
      << test_support::gio_mount_list();
  EXPECT_TRUE(own_desktop_mounts().empty());
}

// What GVfs's client cannot do is refused before anything is asked of it; a path the server
// does not export is the server's refusal, and nothing stays mounted.
TEST_F(NfsGvfsMountIt, RefusalsAndAPathThatIsNotExported) {
  if (geteuid() != 0) GTEST_SKIP() << "rpcbind and nfs-ganesha need root";
  TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK();
  const NfsServer& nfs = serve();
  ASSERT_TRUE(nfs.ok()) << nfs.why();
  NfsSpec v4 = request(nfs.export_path());
  v4.version = NfsVersion::V4;
  EXPECT_EQ(mount(v4), "error: err.nfs.generic\x1f"
                       "Ohne Administratorrechte oder NFS-Client im Kernel bindet Tandemix NFS-Freigaben über GVfs "
                       "ein (NFS 3 über TCP, ohne Kerberos); nicht möglich ist dabei: NFS 4");
  EXPECT_EQ(mount(request("/no/such/export")), "error: err.nfs.noSuchExport");
  EXPECT_EQ(test_support::gio_mount_list().find("nfs://"), std::string::npos) << test_support::gio_mount_list();
  EXPECT_TRUE(own_desktop_mounts().empty());
}

// An export that was mounted before (by the desktop, say) is answered but not the program's to
// unmount.
TEST_F(NfsGvfsMountIt, AnExportMountedBeforeIsNotUnmountedAtExit) {
  if (geteuid() != 0) GTEST_SKIP() << "rpcbind and nfs-ganesha need root";
  TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK();
  const NfsServer& nfs = serve();
  ASSERT_TRUE(nfs.ok()) << nfs.why();
  ASSERT_EQ(test_support::gio_mount({"nfs://127.0.0.1" + nfs.export_path()}), "");
  const std::string folder = mount(request(nfs.export_path()));
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
  EXPECT_TRUE(own_desktop_mounts().empty());
  unmount_own_desktop_mounts(std::chrono::seconds(15));
  EXPECT_NE(test_support::gio_mount_list().find("nfs://127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace tandemix::volumes
