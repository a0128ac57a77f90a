// Deleting on the servers behind WebDAV volumes: rclone over http and small servers on
// 127.0.0.1 through the real curl, the login in a keyring of the test's own, the volume a folder
// that a replaced mount table names as mounted from the server.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <thread>

#include "core/job_manager.h"
#include "platform/mountinfo.h"
#include "platform/program_paths.h"
#include "volumes/delete_plan.h"
#include "volumes/delete_test_support.h"
#include "volumes/network_delete_command.h"
#include "volumes/webdav_delete.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/network_password_items.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/webdav_servers.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using testing::exists_no_follow;
using testing::make_files;
using testing::write_file;

class WebDavDeleteTest : public ::testing::Test {
 protected:
  // The folder `name` shown as a WebDAV volume of the server at the port.
  std::string volume(const std::string& name, int port) {
    const std::string point = tmp_ / name;
    fs::create_directories(point);
    const std::string id = std::to_string(++next_id_);
    table_ += id + " 1 0:" + id + " / " + point +
              " rw - webdav http://127.0.0.1:" + std::to_string(port) + "/ rw\n";
    override_.emplace(table_);
    return point;
  }
  static bool store_login(int port, const std::string& user, const std::string& pass) {
    return test_support::store_network_password(
        {{"server", "127.0.0.1"}, {"port", std::to_string(port)}, {"protocol", "http"}, {"user", user}}, pass);
  }
  std::optional<std::string> run(std::vector<std::string> paths) {
    return run_network_delete(jobs_, {"job", std::move(paths)}, events_.sink(), calls_.calls);
  }
  std::size_t curl_runs() const { return test_support::read_recorded_curl(tmp_.path()).size(); }

  test_support::TempFolder tmp_;
  std::string table_ = "1 1 0:1 / / rw - ext4 /dev/x rw\n";
  int next_id_ = 1;
  std::optional<ScopedMountInfoOverride> override_;
  ScopedProgramOverride curl_{Program::Curl, test_support::write_recording_curl(tmp_.path())};
  testing::RecordedEvents events_;
  testing::WatchedCalls calls_;
  JobManager jobs_;
};

// Folders and files go with one DELETE each; a path the server no longer has (404) counts; the
// volume's root is refused before anything runs.
TEST_F(WebDavDeleteTest, DeletesOnTheServerAndAnnouncesEachPath) {
  TX_RERUN_IN_KEYRING_SESSION();
  test_support::BackgroundServer dav = test_support::serve_rclone_webdav_http(tmp_ / "server", "ann", "pw 1");
  ASSERT_TRUE(dav.ok()) << dav.log();
  ASSERT_TRUE(store_login(dav.port(), "ann", "pw 1"));
  make_files(tmp_ / "server/dir/sub", 3);
  write_file(tmp_ / "server/file");
  write_file(tmp_ / "server/keep");
  const std::string point = volume("dav", dav.port());
  make_files(point + "/dir", 0);  // as the volume shows it
  EXPECT_EQ(run({point}), point + ": Das Stammverzeichnis des Netzlaufwerks kann nicht gelöscht werden");
  EXPECT_EQ(curl_runs(), 0u);
  ASSERT_EQ(run({point + "/dir", point + "/file", point + "/gone"}), std::nullopt);
  EXPECT_FALSE(exists_no_follow(tmp_ / "server/dir"));
  EXPECT_FALSE(exists_no_follow(tmp_ / "server/file"));
  EXPECT_TRUE(exists_no_follow(tmp_ / "server/keep"));
  EXPECT_EQ(events_.deleted_paths, (std::vector<std::string>{point + "/dir", point + "/file", point + "/gone"}));
  const auto requests = test_support::read_recorded_curl(tmp_.path());
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].config.find("url = \"http://127.0.0.1:" + std::to_string(dav.port()) + "/dir/\""),
            std::string::npos);
  EXPECT_NE(requests[0].config.find("request = \"DELETE\""), std::string::npos);
}

// The login is read once per server and run: a second path still goes after the item is gone.
TEST_F(WebDavDeleteTest, TheLoginIsReadOncePerServer) {
  TX_RERUN_IN_KEYRING_SESSION();
  test_support::BackgroundServer dav = test_support::serve_rclone_webdav_http(tmp_ / "server", "ann", "pw");
  ASSERT_TRUE(dav.ok()) << dav.log();
  ASSERT_TRUE(store_login(dav.port(), "ann", "pw"));
  write_file(tmp_ / "server/a");
  write_file(tmp_ / "server/b");
  const std::string point = volume("dav", dav.port());
  const std::vector<WebDavMount> mounts = read_webdav_mounts();
  WebDavCredentialCache cache;
  DeleteProgress progress(events_.sink(), "job", CancelFlag(), calls_.calls);
  EXPECT_FALSE(remove_webdav_entry(point + "/a", mounts, cache, progress));
  ChildRequest clear;
  clear.program = "/usr/bin/secret-tool";
  clear.args = {"clear", "server", "127.0.0.1"};
  ASSERT_TRUE(run_child(std::move(clear)).ok());
  EXPECT_FALSE(remove_webdav_entry(point + "/b", mounts, cache, progress));
  EXPECT_FALSE(exists_no_follow(tmp_ / "server/b"));
  WebDavCredentialCache fresh;
  const auto refused = remove_webdav_entry(point + "/b", mounts, fresh, progress);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->is_run_text);
}

// Without a stored login (an anonymous share) paths are deleted through the mount: no request
// of the program's own goes to the server.
TEST_F(WebDavDeleteTest, WithoutAStoredLoginPathsAreDeletedThroughTheMount) {
  TX_RERUN_IN_KEYRING_SESSION();
  test_support::BackgroundServer dav = test_support::serve_rclone_webdav_http(tmp_ / "server", "", "");
  ASSERT_TRUE(dav.ok()) << dav.log();
  const std::string point = volume("dav", dav.port());
  write_file(point + "/a");
  make_files(point + "/d", 2);
  write_file(point + "/keep");
  EXPECT_EQ(run({point + "/a", point + "/d"}), std::nullopt);
  EXPECT_FALSE(exists_no_follow(point + "/a"));
  EXPECT_FALSE(exists_no_follow(point + "/d"));
  EXPECT_TRUE(exists_no_follow(point + "/keep"));
  EXPECT_EQ(curl_runs(), 0u);
}

// Opens of folders, counted through inotify: each open of a watched folder itself (a listing
// opens it once) is one event without a name.
class FolderOpens {
 public:
  explicit FolderOpens(const std::vector<std::string>& folders) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders) watches_[inotify_add_watch(fd_, folder.c_str(), IN_OPEN)] = folder;
  }
  ~FolderOpens() { ::close(fd_); }
  bool ok() const { return fd_ >= 0 && !watches_.count(-1); }
  // The opens since the last call, per watched folder (every watched folder named).
  std::map<std::string, int> take() {
    std::map<std::string, int> opens;
    for (const auto& [wd, folder] : watches_) opens[folder] = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if ((event->mask & IN_OPEN) && event->len == 0) ++opens[watches_.at(event->wd)];
        at += sizeof(inotify_event) + event->len;
      }
    }
    return opens;
  }

 private:
  int fd_;
  std::map<int, std::string> watches_;
};

// After the deletions each parent folder of a deleted path is listed once through its volume,
// however many of its entries went, and also when a later path ends the run.
TEST_F(WebDavDeleteTest, EachParentOfADeletedPathIsListedOnce) {
  TX_RERUN_IN_KEYRING_SESSION();
  test_support::BackgroundServer dav = test_support::serve_rclone_webdav_http(tmp_ / "server", "ann", "pw");
  ASSERT_TRUE(dav.ok()) << dav.log();
  ASSERT_TRUE(store_login(dav.port(), "ann", "pw"));
  const std::string point = volume("dav", dav.port());
  const int closed = test_support::free_tcp_port();
  ASSERT_TRUE(store_login(closed, "ann", "pw"));
  const std::string locked = volume("locked", closed);  // its server does not answer
  make_files(point + "/d", 3);  // as the volume shows the server's folders
  make_files(point + "/e", 0);
  FolderOpens opens({point, point + "/d", locked});
  ASSERT_TRUE(opens.ok());
  const std::string refused = locked + "/x: WebDAV-Löschen fehlgeschlagen: ";
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::optional<std::string> error;
    std::map<std::string, int> listings;
  };
  const std::vector<Case> cases = {
      {"three files in one folder",
       {point + "/d/f0", point + "/d/f1", point + "/d/f2"},
       std::nullopt,
       {{point, 0}, {point + "/d", 1}, {locked, 0}}},
      {"files of a folder and a folder beside it",
       {point + "/d/f0", point + "/e", point + "/d/f2"},
       std::nullopt,
       {{point, 1}, {point + "/d", 1}, {locked, 0}}},
      {"a path the server does not delete ends the run after one deletion",
       {point + "/d/f1", locked + "/x", point + "/e"},
       refused,
       {{point, 0}, {point + "/d", 1}, {locked, 0}}},
      {"nothing deleted", {locked + "/x"}, refused, {{point, 0}, {point + "/d", 0}, {locked, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_files(tmp_ / "server/d", 3);
    make_files(tmp_ / "server/e", 1);
    (void)opens.take();
    // A refusal is the text's start: curl's own words follow.
    const std::optional<std::string> error = run(c.paths);
    EXPECT_EQ(error && c.error ? std::optional<std::string>(error->substr(0, c.error->size())) : error, c.error);
    EXPECT_EQ(opens.take(), c.listings);
  }
}

// A server that answers DELETE with 201: refused with the status, the path in front.
TEST_F(WebDavDeleteTest, AnUnexpectedStatusIsRefusedWithItsNumber) {
  TX_RERUN_IN_KEYRING_SESSION();
  const int port = test_support::free_tcp_port();
  std::ofstream(tmp_ / "created.mjs")
      << "import http from 'node:http';\n"
         "http.createServer((q, s) => { s.writeHead(201); s.end(); }).listen(" << port << ", '127.0.0.1');\n";
  ChildRequest request;
  request.program = "/usr/bin/node";
  request.args = {tmp_ / "created.mjs"};
  test_support::BackgroundServer server(std::move(request), port, tmp_ / "created.log");
  ASSERT_TRUE(server.ok()) << server.log();
  ASSERT_TRUE(store_login(port, "ann", "pw"));
  const std::string point = volume("dav", port);
  EXPECT_EQ(run({point + "/a"}), point + "/a: WebDAV-Löschen wurde mit HTTP 201 abgelehnt");
}

// A server that never answers: a cancel ends the run without an error.
TEST_F(WebDavDeleteTest, ACancelWhileTheServerIsSilentEndsWithoutAnError) {
  TX_RERUN_IN_KEYRING_SESSION();
  test_support::RawListener silent(false);
  ASSERT_TRUE(store_login(silent.port(), "ann", "pw"));
  const std::string point = volume("dav", silent.port());
  std::thread canceller([&] {
    while (curl_runs() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    jobs_.find_job("job")->cancel();
  });
  EXPECT_EQ(run({point + "/a"}), std::nullopt);
  canceller.join();
  EXPECT_TRUE(events_.progress.back().cancelled);
}

}  // namespace
}  // namespace tandemix::volumes
