// The one-way comparison onto a simulated WebDAV volume: the mount table says an empty folder
// is a davfs2 mount of the scripted server, so only the server can know what the target holds.
#include <sys/time.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "jobs/compare_trees.h"
#include "jobs/copy_test_util.h"
#include "platform/mountinfo.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/network_password_items.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/webdav_servers.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::write_file;

constexpr const char* kUser = "ann";
constexpr const char* kPassword = "pw";

// A request straight to the server with curl's own options, for the server's starting state.
bool send(int port, const std::vector<std::string>& options, const std::string& path) {
  // With -f curl exits with an error code on an HTTP error status, so a refused upload or MKCOL
  // makes this return false and stops the test at its ASSERT_TRUE.
  ChildRequest request;
  request.program = "/usr/bin/curl";
  request.args = {"-sf", "-u", std::string(kUser) + ":" + kPassword};
  request.args.insert(request.args.end(), options.begin(), options.end());
  request.args.push_back("http://127.0.0.1:" + std::to_string(port) + path);
  auto outcome = run_child(std::move(request));
  return outcome.ok() && outcome.value().succeeded();
}

// Sets a source file's time far before its upload, so that equal content meets clearly different
// dates.
void set_old_time(const std::string& path) {
  const timeval times[2] = {{631152000, 0}, {631152000, 0}};  // 1990, before the server's dates
  ::utimes(path.c_str(), times);
}

TEST(CompareWebDav, TheServerDecidesWhatTheTargetHolds) {
  TX_RERUN_IN_KEYRING_SESSION();
  test_support::TempFolder folder;
  const std::string source = folder / "source";
  const std::string volume = folder / "volume";
  fs::create_directories(source + "/sub");
  fs::create_directories(source + "/newdir");
  fs::create_directories(volume);
  test_support::BackgroundServer server = test_support::serve_webdav_script(folder / "script", kUser, kPassword);
  ASSERT_TRUE(server.ok()) << server.log();
  // The options below carry no login, so the comparison has to look this one up.
  ASSERT_TRUE(test_support::store_network_password(
      {{"server", "127.0.0.1"}, {"port", std::to_string(server.port())}, {"protocol", "http"}, {"user", kUser}},
      kPassword));
  // The second entry mounts the server's root at the volume folder, so sub/inner.txt below that
  // folder stands for /sub/inner.txt on the server.
  ScopedMountInfoOverride mounts("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:50 / " + volume +
                                 " rw - fuse http://127.0.0.1:" + std::to_string(server.port()) + "/ rw\n");

  // Both names hold ten bytes on the server. The source's equal.txt also has ten and must give no
  // line despite its older date; its bigger.txt has three and must give an update.
  write_file(folder / "ten", "0123456789");
  for (const char* path : {"/equal.txt", "/bigger.txt"}) ASSERT_TRUE(send(server.port(), {"-T", folder / "ten"}, path));
  ASSERT_TRUE(send(server.port(), {"-X", "MKCOL"}, "/sub/"));
  write_file(source + "/equal.txt", "0123456789");
  set_old_time(source + "/equal.txt");
  write_file(source + "/bigger.txt", "abc");
  set_old_time(source + "/bigger.txt");
  write_file(source + "/missing.txt", "m");
  write_file(source + "/sub/inner.txt", "i");
  write_file(source + "/newdir/x.txt", "x");

  CompareOptions options;
  options.source = source;
  options.target = volume;
  auto entries = compare_trees(options);
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  std::map<std::string, std::tuple<SyncAction, bool, uint64_t>> found;
  for (const SyncPreviewEntry& e : entries.value()) found[e.rel] = {e.action, e.is_dir, e.size};
  // The server has sub, so it is entered and its file gets a line of its own. It lacks newdir, so
  // that is one folder line of size 0 and x.txt gets none. Sizes are the source's: bigger.txt
  // shows 3, not the server's 10.
  const std::map<std::string, std::tuple<SyncAction, bool, uint64_t>> expected = {
      {"bigger.txt", {SyncAction::Update, false, 3}},
      {"missing.txt", {SyncAction::Copy, false, 1}},
      {"sub/inner.txt", {SyncAction::Copy, false, 1}},
      {"newdir", {SyncAction::Copy, true, 0}},
  };
  EXPECT_EQ(found, expected);

  // With the server gone the request itself fails. That must end the comparison with an error, or
  // the empty mount folder would pass for a target that lacks everything.
  server.stop();
  entries = compare_trees(options);
  ASSERT_FALSE(entries.ok());
  EXPECT_TRUE(entries.error().text().starts_with("WebDAV-Ziel am Server prüfen fehlgeschlagen: "))
      << entries.error().text();
}

}  // namespace
}  // namespace tandemix
