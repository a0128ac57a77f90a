/*
 * Tests the exclusion rule by itself, the local walk on a real temporary tree, and the rclone
 * route with a fake program that returns prepared answers, so no server is needed. ListedDriveTest
 * makes a plain folder count as a drive by putting a record in the mount registry; the registry is
 * shared by the whole process, so the fixture clears it before and after each test.
 */
#include "jobs/tree_listing.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "jobs/copy_test_util.h"
#include "remote/mount_registry.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using copy_test::write_file;
using fakes::FakeProgram;
using fakes::TempFolder;

// One text per entry, such as "sub/ 0" for a folder or "sub/a.txt 3" for a file. The map has no
// defined order, so the results are compared with UnorderedElementsAre.
std::vector<std::string> keys(const TreeMap& map) {
  std::vector<std::string> out;
  for (const auto& [rel, entry] : map) out.push_back(rel + (entry.is_dir ? "/" : "") + " " + std::to_string(entry.size));
  return out;
}

TEST(IsExcludedForListing, OwnEntriesPatternsAndUndoFoldersAnywhere) {
  const std::vector<std::string> patterns = {"*.tmp"};
  struct Case {
    const char* rel;
    bool excluded;
  };
  // "TandemixUndo" without its dot is an ordinary name and must stay in the listing, while the
  // dotted folder is excluded along with what lies below it.
  const Case cases[] = {{"a/.TandemixUndo", true},     {"a/.TandemixUndo/x", true}, {".TandemixUndo", true},
                        {"a/x.tmp", true},             {"a/.x.tandemix-1-2.inprogress", true},
                        {"a/TandemixUndo", false},     {"a/b.txt", false}};
  for (const Case& c : cases) EXPECT_EQ(is_excluded_for_listing(c.rel, patterns), c.excluded) << c.rel;
}

TEST(ListTreeEntries, LocalWalkKeepsFilesLinksAndFoldersOnly) {
  TempFolder t;
  fs::create_directories(t / "r/sub/skipme");
  write_file(t / "r/sub/a.txt", "abc");
  write_file(t / "r/sub/skipme/inner.txt", "12");  // below an excluded folder: tested by itself
  write_file(t / "r/x.tmp", "x");
  fs::create_directories(t / "r/.TandemixUndo");
  write_file(t / "r/.TandemixUndo/old", "o");
  // The target text "a.txt" has five bytes, hence the expected "sub/link 5"; following the link
  // would give 3.
  symlink("a.txt", (t / "r/sub/link").c_str());
  // A pipe is neither file, link nor folder and must not appear in the map.
  mkfifo((t / "r/pipe").c_str(), 0600);
  // The second pattern removes the entry "sub/skipme" but not "sub/skipme/inner.txt", which shows
  // that patterns do not prune the walk.
  auto map = list_tree_entries(t / "r", {"*.tmp", "sub/skipme"}, false);
  ASSERT_TRUE(map) << map.error().text();
  EXPECT_THAT(keys(map.value()),
              UnorderedElementsAre("sub/ 0", "sub/a.txt 3", "sub/link 5", "sub/skipme/inner.txt 2"));
  // The file was just written, so its time must lie after September 2020; an entry whose time was
  // not taken over would have 0.
  EXPECT_GT(map.value().at("sub/a.txt").mtime, 1'600'000'000);
}

TEST(ListTreeEntries, AMissingRootFailsUnlessItMayBeEmpty) {
  TempFolder t;
  // The same missing root is listed twice, so only the flag decides between an error and an empty
  // map.
  auto failed = list_tree_entries(t / "missing", {}, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(),
            "Verzeichnis lesen fehlgeschlagen: " + t / "missing" + ": No such file or directory (os error 2)");
  auto empty = list_tree_entries(t / "missing", {}, true);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.value().empty());
}

// A drive served by rclone, registered on a plain folder, with the fake rclone answering.
class ListedDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remote::MountRecord r;
    r.mount_path = t_ / "drive";
    fs::create_directories(r.mount_path);
    r.spec.emplace();
    r.spec->protocol = remote::RemoteProtocol::Webdav;
    r.spec->host = "127.0.0.1";
    r.spec->username = "ann";
    // Derived from the spec, so protocol, host and user name must be set before this line.
    r.descriptor = remote::remote_descriptor(*r.spec);
    r.obscured_password = "0bScUrEd";
    auto lock = remote::lock_mount_registry();
    // Clearing first keeps a record left by another test from matching the path.
    lock.records().clear();
    lock.records().push_back(std::move(r));
  }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }

  // The order of these members matters: rclone_ is built inside fakes_, and use_ needs the path of
  // rclone_. Destruction runs the other way, so use_ goes before the program and folder it refers
  // to.
  TempFolder t_;
  TempFolder fakes_;
  FakeProgram rclone_{fakes_.path(), "rclone", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/rclone"};
  ScopedProgramOverride use_{Program::Rclone, rclone_.path()};
};

TEST_F(ListedDriveTest, ListingBecomesTheMap) {
  // Five elements give three entries: the folder's -1 and the -5 both become 0, the element
  // without a path is filed under "byname", the one below ".TandemixUndo" is dropped, and the two
  // for "d/f.txt" share one key.
  rclone_.set_output(R"([
    {"Path":"d","Name":"d","Size":-1,"ModTime":"2024-01-02T03:04:05Z","IsDir":true},
    {"Path":"d/f.txt","Name":"f.txt","Size":12,"ModTime":"2024-01-02T03:04:05.5+01:00","IsDir":false},
    {"Path":"","Name":"byname","Size":-5,"IsDir":false},
    {"Path":"d/.TandemixUndo/x","Name":"x","Size":1,"IsDir":false},
    {"Path":"d/f.txt","Name":"f.txt","Size":13,"IsDir":false}
  ])");
  auto map = list_tree_entries(t_ / "drive/sub", {}, false);
  ASSERT_TRUE(map) << map.error().text();
  EXPECT_THAT(keys(map.value()), UnorderedElementsAre("d/ 0", "d/f.txt 13", "byname 0"));
  EXPECT_EQ(map.value().at("d").mtime, 1704164645);
  // The second element has no ModTime, so 0 shows that the entry was replaced whole, not merged
  // with the earlier time.
  EXPECT_EQ(map.value().at("d/f.txt").mtime, 0) << "the later element replaces the earlier";
  const auto call = rclone_.calls().back();
  // The root "drive/sub" lies below the mount path "drive", so only "sub" remains in the path
  // given to rclone.
  EXPECT_EQ(call.args, (std::vector<std::string>{"lsjson", "--recursive", "--no-mimetype", "--contimeout", "15s",
                                                  "--timeout", "5m", "--retries", "2", "TANDEMIX:sub"}));
}

TEST_F(ListedDriveTest, UnreadableAnswersAndFailures) {
  rclone_.set_output("not json");
  auto bad = list_tree_entries(t_ / "drive", {}, false);
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().text(), HasSubstr("Die Antwort des Netzlaufwerks konnte nicht gelesen werden"));

  rclone_.set_output("");
  // Status 3 and the phrase in the error text both mark a missing folder here. The two calls that
  // follow get the same answer and differ only in missing_is_empty.
  rclone_.set_status(3);
  write_file(fakes_ / "rclone.lines", "ERROR : : error listing: directory not found\n");
  EXPECT_TRUE(list_tree_entries(t_ / "drive/none", {}, true).value().empty());
  auto missing_source = list_tree_entries(t_ / "drive/none", {}, false);
  ASSERT_FALSE(missing_source);
  EXPECT_THAT(missing_source.error().text(), HasSubstr("Direkte WebDAV-Kopie fehlgeschlagen: "));
  // With status 1 and a text that lacks the phrase, neither sign of a missing folder is left, so
  // the call fails although an empty result is allowed.
  rclone_.set_status(1);
  write_file(fakes_ / "rclone.lines", "ERROR : : error listing: 500 Internal Server Error\n");
  EXPECT_FALSE(list_tree_entries(t_ / "drive/none", {}, true)) << "only a missing folder counts as empty";
}

}  // namespace
}  // namespace tandemix
