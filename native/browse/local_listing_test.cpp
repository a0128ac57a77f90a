/*
 * Checks list_local_dir against real items made in a scratch folder. One test compares the
 * serialized listing with text that expected_entry puts together from a table; the others read the
 * returned entries or the error text. Items are prepared before the listing is taken, since sizes,
 * times and modes come from the disk. The last test has two roles: the privileged run prepares
 * folders, and an unprivileged run of the same body lists them and sends back text for comparison.
 */
#include "browse/local_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

class LocalListingTest : public ::testing::Test {
 protected:
  void SetUp() override { chmod(root_.c_str(), 0755); }  // reachable for the unprivileged cases
  std::string dir(const std::string& name) {
    const std::string p = root_ + "/" + name;
    fs::create_directory(p);
    return p;
  }
  // The temporary stream is closed at the end of the statement, so the size is final and no late
  // write can overwrite a time set afterwards.
  static void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // Sets access and modification time of the item itself. Without the no-follow flag the dangling
  // link would fail, as it has no target to change. A failed ASSERT leaves only this helper, not
  // the calling test.
  static void set_times(const std::string& path, int64_t secs) {
    const timespec t[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
  // The birth time cannot be chosen by the test, so it is read back from the file system. The
  // returned mask tells whether it was supplied; 0 stands for a file system that has none.
  static int64_t birth_of(const std::string& path) {
    struct statx sx {};
    statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx);
    return (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
  }
  // The single entry of a folder holding one prepared item, as the page receives it.
  static std::string only_entry_json(const std::string& folder) {
    auto listing = list_local_dir(folder, true);
    EXPECT_TRUE(listing.ok());
    if (!listing.ok()) return {};
    EXPECT_EQ(listing.value().entries.size(), 1u);
    return serialize_dir_listing(listing.value());
  }
  testing::ScratchDir scratch_;
  const std::string root_ = scratch_.path();
};

// What one prepared entry must look like; `json_name` is the name as it appears in the JSON text.
struct EntryCase {
  const char* what;
  std::string raw_name;
  // Creates the item at the full path and fixes its times last, because writing the content would
  // move the modification time again.
  std::function<void(const std::string& path)> make;
  std::string json_name;
  bool is_dir, is_symlink;
  // For a link this is the length of its target text, 4 for "/tmp" and 18 for
  // "missing-target.txt"; a folder is expected as 0.
  uint64_t size;
  int64_t mtime;
  const char* ext;
  const char* kind;
  // Expected as both owner and group, so a case needs the same name or number for the two.
  const char* owner;
  const char* mode;
};

// Builds the text in the serializer's key order, so a moved or missing key fails as well. The
// folder goes in unescaped and therefore must hold nothing that JSON escapes. "hidden" is fixed to
// false, which rules out case names starting with a dot.
std::string expected_entry(const std::string& folder, const EntryCase& c, int64_t birth) {
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  return "{\"name\":\"" + c.json_name + "\",\"path\":\"" + folder + "/" + c.json_name +
         "\",\"isDir\":" + flag(c.is_dir) + ",\"isSymlink\":" + flag(c.is_symlink) +
         ",\"size\":" + std::to_string(c.size) + ",\"mtime\":" + std::to_string(c.mtime) +
         ",\"ext\":\"" + c.ext + "\",\"hidden\":false,\"birthTime\":" + std::to_string(birth) +
         ",\"kind\":\"" + c.kind + "\",\"owner\":\"" + c.owner + "\",\"group\":\"" + c.owner +
         "\",\"modeStr\":\"" + c.mode + "\"}";
}

TEST_F(LocalListingTest, OneEntryIsWrittenByteForByte) {
  const EntryCase cases[] = {
      {"link to a folder shows the link itself", "to-tmp",
       [](const std::string& p) { symlink("/tmp", p.c_str()); set_times(p, 1700000000); },
       "to-tmp", false, true, 4, 1700000000, "", "Symlink", "root", "rwxrwxrwx"},
      {"dangling link", "dangling.txt",
       [](const std::string& p) { symlink("missing-target.txt", p.c_str()); set_times(p, 1600000000); },
       "dangling.txt", false, true, 18, 1600000000, "txt", "Symlink", "root", "rwxrwxrwx"},
      {"file dated 1965 has no time", "old.pdf",
       [](const std::string& p) { write_file(p, "12345"); chmod(p.c_str(), 0640); set_times(p, -157766400); },
       "old.pdf", false, false, 5, 0, "pdf", "PDF-Dokument", "root", "rw-r-----"},
      {"ids without a name show as numbers", "owned",
       [](const std::string& p) {
         write_file(p, "");
         chmod(p.c_str(), 0600);
         // The number is expected back as text, which holds only where neither a user nor a group
         // has the id 4242.
         ASSERT_EQ(lchown(p.c_str(), 4242, 4242), 0);
         set_times(p, 1000);
       },
       "owned", false, false, 0, 1000, "", "Datei", "4242", "rw-------"},
      {"a byte that is not UTF-8 is escaped in name and path", "bad\xff" "dir.d",
       [](const std::string& p) { fs::create_directory(p); chmod(p.c_str(), 0755); set_times(p, 2000); },
       "bad\\udcff" "dir.d", true, false, 0, 2000, "d", "Ordner", "root", "rwxr-xr-x"},
      {"quotes and control characters are escaped", "a\"b\\c\td\x01.txt",
       [](const std::string& p) { write_file(p, "x"); chmod(p.c_str(), 0644); set_times(p, 3000); },
       "a\\\"b\\\\c\\td\\u0001.txt", false, false, 1, 3000, "txt", "Textdokument", "root", "rw-r--r--"},
  };
  if (geteuid() != 0) GTEST_SKIP() << "needs root for chown and fixed owner names";
  int n = 0;
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder per case, because only_entry_json expects exactly one entry.
    const std::string folder = dir("case" + std::to_string(n++));
    c.make(folder + "/" + c.raw_name);
    EXPECT_EQ(only_entry_json(folder),
              "{\"entries\":[" + expected_entry(folder, c, birth_of(folder + "/" + c.raw_name)) +
                  "],\"skipped\":0}");
  }
}

TEST_F(LocalListingTest, HiddenEntriesAreLeftOutUncountedUnlessAsked) {
  const std::string f = dir("hidden");
  fs::create_directory(f + "/.git");
  write_file(f + "/visible", "");
  auto without = list_local_dir(f, false);
  ASSERT_TRUE(without.ok());
  ASSERT_EQ(without.value().entries.size(), 1u);
  EXPECT_EQ(without.value().entries[0].name, "visible");
  EXPECT_EQ(without.value().skipped, 0u);
  auto with = list_local_dir(f, true);
  ASSERT_TRUE(with.ok());
  ASSERT_EQ(with.value().entries.size(), 2u);
  // Checks the flag both ways: set on .git, unset on visible.
  for (const DirEntry& e : with.value().entries) EXPECT_EQ(e.hidden, e.name == ".git");
}

// A big folder's statuses are read on several threads: each entry still gets its own.
TEST_F(LocalListingTest, EveryEntryOfABigFolderCarriesItsOwnStatus) {
  const std::string f = dir("big");
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    // Sizes and times that differ per file and say which file they belong to.
    const std::string path = f + "/" + std::to_string(i);
    // File 100 gets 3 bytes (100 % 97) and the time 1000100. The times are unique, so a status
    // attached to the wrong name shows up even where two sizes agree.
    write_file(path, std::string(static_cast<std::size_t>(i % 97), 'x'));
    set_times(path, 1000000 + i);
  }
  fs::create_directory(f + "/sub");
  auto listing = list_local_dir(f, true);
  ASSERT_TRUE(listing.ok());
  ASSERT_EQ(listing.value().entries.size(), kFiles + 1u);
  int checked = 0;
  for (const DirEntry& e : listing.value().entries) {
    // ASSERT stops at the first wrong entry instead of reporting thousands.
    ASSERT_EQ(e.path, f + "/" + e.name);
    if (e.name == "sub") {
      EXPECT_TRUE(e.is_dir);
      continue;
    }
    // The name is the file's index; "sub" has to be skipped before this, as stoi throws on text
    // without a number.
    const int i = std::stoi(e.name);
    ASSERT_EQ(e.size, static_cast<uint64_t>(i % 97)) << e.name;
    ASSERT_EQ(e.mtime, 1000000 + i) << e.name;
    EXPECT_FALSE(e.is_dir);
    ++checked;
  }
  EXPECT_EQ(checked, kFiles);
}

TEST_F(LocalListingTest, EmptyFolderAndTrailingSlash) {
  const std::string f = dir("empty");
  auto listing = list_local_dir(f + "/", true);
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(serialize_dir_listing(listing.value()), "{\"entries\":[],\"skipped\":0}");
  write_file(f + "/x", "");
  auto one = list_local_dir(f + "/", true);
  ASSERT_TRUE(one.ok());
  // The slash given by the caller must not be doubled: "/x" follows the folder name directly.
  EXPECT_EQ(one.value().entries.at(0).path, f + "/x");
}

TEST_F(LocalListingTest, FailuresNameThePathAndTheSystemError) {
  const std::string file = root_ + "/plain-file";
  write_file(file, "x");
  auto on_file = list_local_dir(file, true);
  ASSERT_FALSE(on_file.ok());
  EXPECT_EQ(on_file.error().text_with_path(), file + ": Not a directory (os error 20)");
  auto missing = list_local_dir(root_ + "/nope", true);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text_with_path(),
            root_ + "/nope: No such file or directory (os error 2)");
}

// What user 65534 sees of the two folders below `root`, one line per entry and the error.
std::string describe_listings_below(const std::string& root) {
  // Everything is gathered as text, since a string is what the unprivileged run hands back to the
  // test.
  std::string text;
  auto listing = list_local_dir(root + "/readable-only", true);
  if (!listing.ok()) return "error: " + listing.error().text_with_path();
  for (const DirEntry& e : listing.value().entries) {
    text += e.name + (e.is_dir ? "/" : "") + "|" + e.owner + "|" + e.group + "|" + e.mode_str +
            "|" + std::to_string(e.size) + "|" + e.kind + "\n";
  }
  auto denied = list_local_dir(root + "/unreadable", true);
  // "listed" would mean that the folder could be opened after all, and the comparison in the test
  // then fails.
  text += denied.ok() ? "listed" : denied.error().text_with_path();
  return text;
}

TEST_F(LocalListingTest, UnprivilegedUserSeesNamesOfAnUnsearchableFolderOnly) {
  // The unprivileged run takes this branch. It lists the folders prepared by the privileged run,
  // not those of its own root_, and makes no assertions itself.
  if (test_support::running_unprivileged()) {
    test_support::answer_from_unprivileged(describe_listings_below(test_support::unprivileged_fixture()));
    return;
  }
  const std::string readable = dir("readable-only");
  fs::create_directory(readable + "/sub");
  write_file(readable + "/file.txt", "abc");
  // Read permission without search permission: the names can be read, but a status query on an
  // entry is refused. The content has to be in place before the mode changes.
  chmod(readable.c_str(), 0444);
  const std::string unreadable = dir("unreadable");
  // Others may only search here, not read, so opening the folder for listing fails.
  chmod(unreadable.c_str(), 0311);

  auto out = test_support::ask_unprivileged(root_);
  if (!out) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  // Order is the file system's; compare the lines as a set.
  EXPECT_NE(out->find("file.txt||||0|Textdokument\n"), std::string::npos) << *out;
  // Owner, group and mode are blank and the size is 0 because the status is out of reach, yet the
  // entry is listed. The slash shows that its type is still known.
  EXPECT_NE(out->find("sub/||||0|Ordner\n"), std::string::npos) << *out;
  EXPECT_NE(out->find(unreadable + ": Permission denied (os error 13)"), std::string::npos) << *out;
}

}  // namespace
}  // namespace tandemix
