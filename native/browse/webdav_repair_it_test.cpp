// The listing's repair route on simulated WebDAV volumes: the mount table says a folder is a
// davfs2 mount of a loopback server whose login the keyring holds.
#include <sys/time.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browse/list_dir.h"
#include "browse/path_queries.h"
#include "platform/mountinfo.h"
#include "volumes/webdav_requests.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/network_password_items.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/webdav_servers.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// The server is started with this login and the keyring item holds the same one, so the request
// made by the listing is accepted.
constexpr const char* kUser = "ann";
constexpr const char* kPassword = "pw";

// Points into `listing`, so it is valid only while the listing lives unchanged; null when no entry
// has the name, which the tests assert before they use it.
const DirEntry* entry_named(const DirListing& listing, const std::string& name) {
  for (const DirEntry& e : listing.entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// The port is part of the stored item, so this can run only once the server is up and its port is
// known.
bool store_login(int port) {
  return test_support::store_network_password(
      {{"server", "127.0.0.1"}, {"port", std::to_string(port)}, {"protocol", "http"}, {"user", kUser}}, kPassword);
}

// Two lines in mountinfo format: the root file system, and below it (parent 1) the volume, with
// the URL as its source after the dash. `point` is inserted as it is, so it must contain no blank,
// which mountinfo would write as \040.
std::string davfs_line(const std::string& point, const std::string& url) {
  return "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:50 / " + point + " rw - fuse " + url + " rw\n";
}

// A ten-byte file of time 1600000000 on the server, and what a mount shows before it read the
// file: an empty placeholder of time 0.
void add_placeholder(const std::string& server_root, const std::string& volume, const std::string& name) {
  std::ofstream(server_root + "/" + name) << "0123456789";
  // Access and modification time, set once the stream above has closed; a later write would
  // replace them with the present.
  const timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
  ::utimes((server_root + "/" + name).c_str(), times);
  // Opening for writing is enough to create the file with size 0. Together with time 0 these are
  // the values the repair treats as missing.
  std::ofstream(volume + "/" + name);
  const timeval unknown[2] = {{0, 0}, {0, 0}};
  ::utimes((volume + "/" + name).c_str(), unknown);
}

// An rclone server on 127.0.0.1 serving `server_root`, and the folder `volume` that stands for
// its mount.
struct ServedVolume {
  // The order matters: both paths are built from the folder, and the server, declared last, is
  // destroyed first, before the folder it serves.
  test_support::TempFolder folder;
  const std::string server_root = folder / "server";
  const std::string volume = folder / "volume";
  test_support::BackgroundServer server = test_support::serve_rclone_webdav_http(server_root, kUser, kPassword);
  std::string mount_line() const {
    return davfs_line(volume, "http://127.0.0.1:" + std::to_string(server.port()) + "/");
  }
};

TEST(WebDavRepairRoute, APlaceholderGetsTheServersSizeAndTime) {
  TX_RERUN_IN_KEYRING_SESSION();
  ServedVolume served;
  const std::string& server_root = served.server_root;
  const std::string& volume = served.volume;
  ASSERT_TRUE(served.server.ok()) << served.server.log();
  ASSERT_TRUE(store_login(served.server.port()));
  fs::create_directories(server_root + "/Ordner A");
  fs::create_directories(volume + "/Ordner A");
  // The blank and the umlaut have to survive both ways, encoded in the request URL and decoded
  // from the answer, or the entry finds no match by name.
  add_placeholder(server_root, volume, "Ordner A/doc ä.txt");
  // In force until the end of the test, so the listing below takes the temporary folder for a
  // mount.
  ScopedMountInfoOverride mounts(served.mount_line());

  const auto listing = list_dir(volume + "/Ordner A", false);
  ASSERT_TRUE(listing.ok()) << listing.error().text();
  const DirEntry* doc = entry_named(listing.value(), "doc ä.txt");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->size, 10u);
  EXPECT_EQ(doc->mtime, 1600000000);

  // Nothing named "x" was created; the mount point is found from the path alone.
  EXPECT_EQ(navigation_root(volume + "/Ordner A/x"), volume);
}

TEST(WebDavRepairRoute, FilesNamedLikePropertiesGetTheirSizeAndTime) {
  TX_RERUN_IN_KEYRING_SESSION();
  ServedVolume served;
  ASSERT_TRUE(served.server.ok()) << served.server.log();
  ASSERT_TRUE(store_login(served.server.port()));
  fs::create_directories(served.server_root);
  fs::create_directories(served.volume);
  // Each name contains the name of a property the answer is read for, so searching the answer as
  // plain text would hit the href instead of the value.
  const std::vector<std::string> names = {"getcontentlength-notes.txt", "notes-getlastmodified.txt"};
  for (const std::string& name : names) add_placeholder(served.server_root, served.volume, name);
  ScopedMountInfoOverride mounts(served.mount_line());

  const auto listing = list_dir(served.volume, false);
  ASSERT_TRUE(listing.ok()) << listing.error().text();
  for (const std::string& name : names) {
    const DirEntry* file = entry_named(listing.value(), name);
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(file->size, 10u) << name;
    EXPECT_EQ(file->mtime, 1600000000) << name;
  }
}

TEST(WebDavRepairRoute, ASilentServerLeavesTheListingUnrepaired) {
  TX_RERUN_IN_KEYRING_SESSION();
  test_support::TempFolder folder;
  const std::string volume = folder / "volume";
  test_support::BackgroundServer server = test_support::serve_webdav_script(folder / "script", kUser, kPassword);
  ASSERT_TRUE(server.ok()) << server.log();
  ASSERT_TRUE(store_login(server.port()));
  fs::create_directories(volume);
  // The empty file gives the listing a size of 0, which is what makes it ask the server at all.
  std::ofstream(volume + "/doc.txt");
  ScopedMountInfoOverride mounts(davfs_line(volume, "http://127.0.0.1:" + std::to_string(server.port()) + "/silent/"));
  volumes::ScopedPropfindStall stall(2);

  const auto listing = list_dir(volume, false);
  ASSERT_TRUE(listing.ok()) << listing.error().text();
  const DirEntry* doc = entry_named(listing.value(), "doc.txt");
  ASSERT_TRUE(doc);
  // The unanswered request is no error of the listing: it succeeds and the size keeps its local
  // value.
  EXPECT_EQ(doc->size, 0u);
  const auto log = test_support::webdav_script_state(server.port())["log"];
  // Exactly one request for the mounted folder itself, so a silent server is not asked again.
  EXPECT_EQ(log, nlohmann::json::array({"PROPFIND /silent/"}));
}

}  // namespace
}  // namespace tandemix
