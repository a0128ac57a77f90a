// Listing a folder of the program's own WebDAV drive: straight from the server, and from the
// mounted folder when the server does not answer. In private mount namespaces.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/rerun_test.h"
#include "browse/list_dir.h"
#include "remote/mount_remote.h"
#include "remote/remote_test_support.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Sorted, because neither a server nor a mounted folder promises an order.
std::vector<std::string> names(const DirListing& listing) {
  std::vector<std::string> out;
  for (const auto& e : listing.entries) out.push_back(e.name);
  std::sort(out.begin(), out.end());
  return out;
}

// Adds nothing to the base fixture, which supplies tmp_ and spec(); it gives the test its own
// suite name.
class RemoteListingTest : public remote::testing::RemoteDriveTest {};

// Reads one folder twice, with the server running and then stopped. new.txt is added behind the
// mount's back, so its presence or absence in the listing tells which route answered.
TEST_F(RemoteListingTest, AWebdavDriveIsListedFromTheServerElseFromTheMountInPrivateNamespace) {
  // Stands first so that the mount made below happens inside the private namespace.
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // rclone takes its CA certificate from this variable. It is set before the server and the mount
  // start, so the rclone processes started later inherit it.
  ScopedEnv ca("RCLONE_CA_CERT", tmp_ / "cert.pem");
  ASSERT_TRUE(make_tls_certificate(tmp_.path()));
  fs::create_directories(tmp_ / "dav/folder");
  // Five bytes, which the size check below relies on.
  std::ofstream(tmp_ / "dav/folder/old.txt") << "12345";
  BackgroundServer server = serve_rclone_webdav(tmp_ / "dav", "ann", "pw", tmp_.path());
  ASSERT_TRUE(server.ok()) << server.log();
  auto drive = remote::mount_remote(spec(remote::RemoteProtocol::Webdav, server.port()), "pw", false);
  ASSERT_TRUE(drive) << drive.error().text();
  const std::string folder = drive.value() + "/folder";
  ASSERT_TRUE(fs::exists(folder + "/old.txt"));  // the mount has listed the folder once

  // Written into the served folder directly and not through the mount, whose cached listing
  // therefore does not have it.
  std::ofstream(tmp_ / "dav/folder/new.txt") << "x";
  auto direct = list_dir(folder, false);
  ASSERT_TRUE(direct) << direct.error().text();
  EXPECT_EQ(names(direct.value()), (std::vector<std::string>{"new.txt", "old.txt"})) << "the server's own listing";
  for (const auto& e : direct.value().entries) {
    // The entries came from the server, yet their paths must lie under the mount point.
    EXPECT_EQ(e.path, folder + "/" + e.name);
    if (e.name == "old.txt") {
      EXPECT_EQ(e.size, 5u);
      EXPECT_GT(e.mtime, 0);
      EXPECT_EQ(e.kind, "text");
      // A server listing names no owner, so the field stays empty.
      EXPECT_EQ(e.owner, "");
    }
  }

  // From here the direct read must fail, which leaves the mount's cache as the source.
  server.stop();
  ::testing::internal::CaptureStderr();
  auto mounted = list_dir(folder, false);
  const std::string warned = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mounted) << mounted.error().text();
  EXPECT_EQ(names(mounted.value()), std::vector<std::string>{"old.txt"}) << "the mount's cached listing";
  // rfind with position 0 matches only at the start of the text. The middle of the line is
  // rclone's own error and may vary, so the fixed parts around it are checked separately.
  EXPECT_EQ(warned.rfind("[tandemix] direktes Lesen (Verzeichnis) fehlgeschlagen fuer " + folder +
                             ": Direkte WebDAV-Kopie fehlgeschlagen: ", 0),
            0u)
      << warned;
  EXPECT_NE(warned.find(" \u2013 lese vom eingehaengten Pfad\n"), std::string::npos) << warned;
}

}  // namespace
}  // namespace tandemix
