/*
 * Exercises the bookmark actions against a settings file in a temporary data folder and a mount
 * table that each test writes as text. mount() replaces what the code sees as mounted,
 * write_file() plants a settings file, and file_text() shows what was saved. The folders are real
 * because remembering resolves paths on disk, while the mounts exist only in the text. The last
 * test checks that a concurrent reader always finds a complete file.
 */
#include "volumes/bookmark_actions.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/mountinfo.h"
#include "platform/replace_file.h"
#include "remote/mount_registry.h"
#include "volumes/network_bookmarks.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;

// A settings folder of its own, share folders below `root_`, and a mount table the test writes.
class Bookmarks : public ::testing::Test {
 protected:
  // The registry is shared by the whole process, so it is emptied before and after each test to
  // keep records from leaking into the next.
  void SetUp() override {
    remote::lock_mount_registry().records().clear();
    // A share folder must exist or resolving it fails; "missing", used further down, is left out
    // for that reason.
    for (const char* name : {"daten", "daten-1", "daten/Ordner", "disk", "afp", "own", "dav\xff"}) {
      ::mkdir((root_ / name).c_str(), 0755);
    }
  }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }

  // mountinfo lines for (mount point, type, source); the root file system comes first.
  void mount(std::vector<std::array<std::string, 3>> mounts) {
    std::string text = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    int id = 2;
    for (const auto& [point, type, source] : mounts) {
      // Each mount its own id and its own device (0:id).
      const std::string n = std::to_string(id++);
      // The first mount gets id 2, for example "2 1 0:2 / /x rw - smbfs //server/daten rw" for the
      // point /x.
      text += n + " 1 0:" + n + " / " + point + " rw - " + type + " " + source + " rw\n";
    }
    table_.reset();
    // Stays in force until the next mount() call or the end of the test, so a test can move a
    // share by calling mount() again.
    table_.emplace(text);
  }
  std::string file() const { return data_home_ / "Tandemix/network-bookmarks.json"; }
  std::string file_text() const {
    auto bytes = read_file_bytes(file());
    return bytes ? bytes.value() : "<none>";
  }
  void write_file(const std::string& text) {
    ::mkdir((data_home_ / "Tandemix").c_str(), 0755);
    ASSERT_TRUE(replace_file_contents(file(), text).ok());
  }
  // Success is the empty string, so a failed comparison prints the error text.
  static std::string error_of(const Status& status) { return status ? "" : status.error().text(); }

  TempFolder root_;
  TempFolder data_home_;
  // Needs data_home_ to be constructed first, so it has to stay declared after it.
  ScopedEnv env_{"XDG_DATA_HOME", data_home_.path()};
  std::optional<ScopedMountInfoOverride> table_;
};

TEST_F(Bookmarks, NoFileListsNothingAndRemovesNothing) {
  mount({});
  EXPECT_TRUE(list_network_bookmarks().empty());
  // The removal fails before saving, so no settings file appears either.
  EXPECT_EQ(error_of(remove_network_bookmark("smb://server/daten")), "Unbekanntes Netzwerk-Lesezeichen");
  EXPECT_EQ(file_text(), "<none>");
}

TEST_F(Bookmarks, RememberingWritesTheNineLineFileAndUpdatesInPlace) {
  // The source carries a user name that must not show up in the saved URL.
  mount({{root_ / "daten", "smbfs", "//user@server/daten"}});
  ASSERT_EQ(error_of(remember_network_volume(root_ / "daten")), "");
  EXPECT_EQ(file_text(),
            "{\n"
            "  \"removed_urls\": [],\n"
            "  \"bookmarks\": [\n"
            "    {\n"
            "      \"name\": \"daten\",\n"
            "      \"url\": \"smb://server/daten\",\n"
            "      \"mountPath\": \"" + root_ / "daten" + "\"\n"
            "    }\n"
            "  ]\n"
            "}");
  // Mounted again elsewhere: the same bookmark takes the new folder.
  mount({{root_ / "daten-1", "smbfs", "//server/daten"}});
  // The trailing slash disappears when the path is resolved; otherwise the folder would not match
  // its mount point. The source now has no user, yet gives the same URL.
  ASSERT_EQ(error_of(remember_network_volume(root_ / "daten-1/")), "");
  const NetworkBookmarkSettings settings = load_bookmark_settings();
  ASSERT_EQ(settings.bookmarks.size(), 1u);
  EXPECT_EQ(settings.bookmarks[0], (StoredNetworkBookmark{"daten-1", "smb://server/daten", root_ / "daten-1"}));
}

TEST_F(Bookmarks, RememberingRefusesWhatIsNoNetworkMountPoint) {
  // Each mount leads to a different refusal, except "daten", which is valid itself and serves to
  // show that a folder inside a share is not a mount point.
  mount({{root_ / "daten", "smbfs", "//server/daten"},
         {root_ / "disk", "ext4", "/dev/sdb1"},
         {root_ / "afp", "afpfs", "//server/daten"},
         {root_ / "own", "fuse.rclone", "remote:"}});
  {
    remote::MountRecord own;
    own.mount_path = root_ / "own";
    // This record is what marks the mount as the program's own; the table line alone would not.
    remote::lock_mount_registry().records().push_back(own);
  }
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {root_ / "daten/Ordner", "Netzlaufwerk ist nicht mehr eingebunden"},
      {root_ / "disk", "Kein Netzlaufwerk"},
      {root_ / "afp", "Verbindungsadresse des Netzlaufwerks konnte nicht ermittelt werden"},
      {root_ / "own", "Von Tandemix eingebundene Laufwerke lassen sich nicht als Netzwerk-Lesezeichen merken"},
      {root_ / "missing", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(error_of(remember_network_volume(c.path)), c.error);
  }
  EXPECT_EQ(file_text(), "<none>");
}

TEST_F(Bookmarks, ListingHonoursRemovedUrlsDuplicatesAndOnlyNetworkMounts) {
  // Covers one case per entry: a live share at another folder with an unknown key, a removed URL,
  // a duplicate, a share at its stored folder, a local disk at the stored folder, and nothing
  // mounted.
  write_file(R"({"removed_urls": ["smb://gone/x"], "bookmarks": [
    {"name": "dav", "url": "http://127.0.0.1:8080/", "mountPath": "/old/dav", "extra": 1},
    {"name": "gone", "url": "smb://gone/x", "mountPath": "/old/x"},
    {"name": "second", "url": "http://127.0.0.1:8080/", "mountPath": "/old/second"},
    {"name": "share", "url": "smb://nas/share", "mountPath": ")" + root_ / "daten" + R"("},
    {"name": "usb", "url": "smb://nas/usb", "mountPath": ")" + root_ / "disk" + R"("},
    {"name": "off", "url": "smb://nas/off", "mountPath": "/old/off"}]})");
  // The webdav source lacks the final slash of the stored URL and must still be matched.
  mount({{root_ / "daten-1", "webdav", "http://127.0.0.1:8080"},
         {root_ / "daten", "smbfs", "//nas/share"},
         {root_ / "disk", "ext4", "/dev/sdb1"}});
  // "usb" stays unconnected although its folder is mounted, since ext4 is not a network type.
  // "off" keeps its stored folder.
  const std::vector<NetworkBookmarkEntry> expected = {
      {"dav", "http://127.0.0.1:8080/", root_ / "daten-1", true},
      {"share", "smb://nas/share", root_ / "daten", true},
      {"usb", "smb://nas/usb", root_ / "disk", false},
      {"off", "smb://nas/off", "/old/off", false},
  };
  EXPECT_EQ(list_network_bookmarks(), expected);
  EXPECT_EQ(network_bookmarks_json({expected[0]}),
            R"([{"name":"dav","url":"http://127.0.0.1:8080/","mountPath":")" + root_ / "daten-1" +
                R"(","connected":true}])");
}

TEST_F(Bookmarks, RememberingAgainTakesTheUrlOutOfRemovedUrls) {
  write_file(R"({"removed_urls": ["smb://server/daten", "smb://other/x"], "bookmarks": []})");
  mount({{root_ / "daten", "smbfs", "//server/daten"}});
  ASSERT_EQ(error_of(remember_network_volume(root_ / "daten")), "");
  const NetworkBookmarkSettings settings = load_bookmark_settings();
  // Only the remembered URL leaves the list; the other one stays.
  EXPECT_EQ(settings.removed_urls, std::vector<std::string>{"smb://other/x"});
  ASSERT_EQ(list_network_bookmarks().size(), 1u);
  // Removing leaves removed_urls alone.
  ASSERT_EQ(error_of(remove_network_bookmark("smb://server/daten")), "");
  EXPECT_EQ(load_bookmark_settings(), (NetworkBookmarkSettings{{"smb://other/x"}, {}}));
}

TEST_F(Bookmarks, AFileThatDoesNotLoadIsKeptAsDamaged) {
  // In order: broken syntax, a missing mountPath, a repeated top-level key, a repeated key in an
  // entry, null instead of a list, text after the end, and a byte that is not UTF-8.
  const std::string cases[] = {
      "{not json",
      R"({"bookmarks": [{"name": "a", "url": "u"}]})",
      R"({"bookmarks": [], "bookmarks": []})",
      R"({"bookmarks": [{"name": "a", "name": "b", "url": "u", "mountPath": "/m"}]})",
      R"({"removed_urls": null})",
      R"({"bookmarks": []} x)",
      "{\"bookmarks\": [{\"name\": \"\xff\", \"url\": \"u\", \"mountPath\": \"/m\"}]}",
  };
  mount({{root_ / "daten", "smbfs", "//server/daten"}});
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged);
    // Overwrites the good file that the previous pass saved, so each case starts from its own
    // damage.
    write_file(damaged);
    EXPECT_TRUE(list_network_bookmarks().empty());
    EXPECT_EQ(error_of(remove_network_bookmark("u")), "Unbekanntes Netzwerk-Lesezeichen");
    // Neither listing nor a failed removal may touch the damaged file.
    EXPECT_EQ(file_text(), damaged);
    ASSERT_EQ(error_of(remember_network_volume(root_ / "daten")), "");
    // Saving sets the damaged bytes aside unchanged, also when an earlier pass already left a file
    // of that name.
    EXPECT_EQ(read_file_bytes(file() + ".damaged").value(), damaged);
    EXPECT_EQ(load_bookmark_settings().bookmarks.size(), 1u);
  }
}

TEST_F(Bookmarks, AFolderNameThatIsNotUtf8RoundTripsByteForByte) {
  const std::string folder = root_ / "dav\xff";
  mount({{folder, "webdav", "http://127.0.0.1:8080/"}});
  ASSERT_EQ(error_of(remember_network_volume(folder)), "");
  EXPECT_NE(file_text().find("dav\\udcff"), std::string::npos);
  const auto entries = list_network_bookmarks();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (NetworkBookmarkEntry{"dav\xff", "http://127.0.0.1:8080/", folder, true}));
  EXPECT_NE(network_bookmarks_json(entries).find("\"name\":\"dav\\udcff\""), std::string::npos);
}

// A reader never meets half a file, whatever the writer is doing.
TEST_F(Bookmarks, AReaderDuringWritesAlwaysParses) {
  NetworkBookmarkSettings small{{}, {{"a", "smb://a/a", "/a"}}};
  NetworkBookmarkSettings large = small;
  // Makes the two versions very different in size, 1 entry against 301, so a half-written file
  // would be likely to fail parsing.
  for (int i = 0; i < 300; ++i) large.bookmarks.push_back({"n" + std::to_string(i), "smb://h/" + std::to_string(i), "/m"});
  // The file must exist before the reader starts, because a failed read counts as broken.
  ASSERT_TRUE(save_network_bookmarks(small).ok());
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, broken{0};
  std::thread reader([&] {
    while (!done) {
      const auto bytes = read_file_bytes(file());
      if (!bytes || !parse_bookmark_settings(bytes.value())) ++broken;
      ++reads;
    }
  });
  // Even rounds write the large version and odd rounds the small one, so the file keeps growing
  // and shrinking.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(save_network_bookmarks(i % 2 ? small : large).ok());
  done = true;
  reader.join();
  // Without a single read, the zero below would prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(broken.load(), 0);
}

}  // namespace
}  // namespace tandemix::volumes
