#include "browse/local_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "browse/as_unprivileged_test_util.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

class LocalListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tx-listing-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    chmod(root_.c_str(), 0755);  // reachable for the unprivileged cases
  }
  void TearDown() override {
    // Restore access to anything a case locked down before removing the tree.
    for (auto& p : fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied)) {
      if (!p.is_symlink()) chmod(p.path().c_str(), 0755);
    }
    fs::remove_all(root_);
  }
  std::string dir(const std::string& name) {
    const std::string p = root_ + "/" + name;
    fs::create_directory(p);
    return p;
  }
  static void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static void set_times(const std::string& path, int64_t secs) {
    const timespec t[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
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
  std::string root_;
};

TEST_F(LocalListingTest, OneEntryIsWrittenByteForByte) {
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> make;
    std::function<std::string(const std::string& folder)> expected_entry;
  };
  const Case cases[] = {
      {"link to a folder shows the link itself",
       [](const std::string& f) {
         symlink("/tmp", (f + "/to-tmp").c_str());
         set_times(f + "/to-tmp", 1700000000);
       },
       [](const std::string& f) {
         return "{\"name\":\"to-tmp\",\"path\":\"" + f +
                "/to-tmp\",\"isDir\":false,\"isSymlink\":true,\"size\":4,\"mtime\":1700000000,"
                "\"ext\":\"\",\"hidden\":false,\"birthTime\":" +
                std::to_string(birth_of(f + "/to-tmp")) +
                ",\"kind\":\"Symlink\",\"owner\":\"root\",\"group\":\"root\",\"modeStr\":\"rwxrwxrwx\"}";
       }},
      {"dangling link",
       [](const std::string& f) {
         symlink("missing-target.txt", (f + "/dangling.txt").c_str());
         set_times(f + "/dangling.txt", 1600000000);
       },
       [](const std::string& f) {
         return "{\"name\":\"dangling.txt\",\"path\":\"" + f +
                "/dangling.txt\",\"isDir\":false,\"isSymlink\":true,\"size\":18,\"mtime\":1600000000,"
                "\"ext\":\"txt\",\"hidden\":false,\"birthTime\":" +
                std::to_string(birth_of(f + "/dangling.txt")) +
                ",\"kind\":\"Symlink\",\"owner\":\"root\",\"group\":\"root\",\"modeStr\":\"rwxrwxrwx\"}";
       }},
      {"file dated 1965 has no time",
       [](const std::string& f) {
         write_file(f + "/old.pdf", "12345");
         chmod((f + "/old.pdf").c_str(), 0640);
         set_times(f + "/old.pdf", -157766400);
       },
       [](const std::string& f) {
         return "{\"name\":\"old.pdf\",\"path\":\"" + f +
                "/old.pdf\",\"isDir\":false,\"isSymlink\":false,\"size\":5,\"mtime\":0,"
                "\"ext\":\"pdf\",\"hidden\":false,\"birthTime\":" +
                std::to_string(birth_of(f + "/old.pdf")) +
                ",\"kind\":\"PDF-Dokument\",\"owner\":\"root\",\"group\":\"root\",\"modeStr\":\"rw-r-----\"}";
       }},
      {"ids without a name show as numbers",
       [](const std::string& f) {
         write_file(f + "/owned", "");
         chmod((f + "/owned").c_str(), 0600);
         ASSERT_EQ(lchown((f + "/owned").c_str(), 4242, 4242), 0);
         set_times(f + "/owned", 1000);
       },
       [](const std::string& f) {
         return "{\"name\":\"owned\",\"path\":\"" + f +
                "/owned\",\"isDir\":false,\"isSymlink\":false,\"size\":0,\"mtime\":1000,"
                "\"ext\":\"\",\"hidden\":false,\"birthTime\":" +
                std::to_string(birth_of(f + "/owned")) +
                ",\"kind\":\"Datei\",\"owner\":\"4242\",\"group\":\"4242\",\"modeStr\":\"rw-------\"}";
       }},
      {"invalid UTF-8 in a name is replaced in name and path",
       [](const std::string& f) {
         fs::create_directory(f + "/bad\xff" "dir.d");
         chmod((f + "/bad\xff" "dir.d").c_str(), 0755);
         set_times(f + "/bad\xff" "dir.d", 2000);
       },
       [](const std::string& f) {
         return "{\"name\":\"bad\xEF\xBF\xBD" "dir.d\",\"path\":\"" + f +
                "/bad\xEF\xBF\xBD" "dir.d\",\"isDir\":true,\"isSymlink\":false,\"size\":0,\"mtime\":2000,"
                "\"ext\":\"d\",\"hidden\":false,\"birthTime\":" +
                std::to_string(birth_of(f + "/bad\xff" "dir.d")) +
                ",\"kind\":\"Ordner\",\"owner\":\"root\",\"group\":\"root\",\"modeStr\":\"rwxr-xr-x\"}";
       }},
      {"quotes and control characters are escaped",
       [](const std::string& f) {
         write_file(f + "/a\"b\\c\td\x01.txt", "x");
         chmod((f + "/a\"b\\c\td\x01.txt").c_str(), 0644);
         set_times(f + "/a\"b\\c\td\x01.txt", 3000);
       },
       [](const std::string& f) {
         return "{\"name\":\"a\\\"b\\\\c\\td\\u0001.txt\",\"path\":\"" + f +
                "/a\\\"b\\\\c\\td\\u0001.txt\",\"isDir\":false,\"isSymlink\":false,\"size\":1,\"mtime\":3000,"
                "\"ext\":\"txt\",\"hidden\":false,\"birthTime\":" +
                std::to_string(birth_of(f + "/a\"b\\c\td\x01.txt")) +
                ",\"kind\":\"Textdokument\",\"owner\":\"root\",\"group\":\"root\",\"modeStr\":\"rw-r--r--\"}";
       }},
  };
  if (geteuid() != 0) GTEST_SKIP() << "needs root for chown and fixed owner names";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir("case" + std::to_string(n++));
    c.make(folder);
    EXPECT_EQ(only_entry_json(folder),
              "{\"entries\":[" + c.expected_entry(folder) + "],\"skipped\":0}");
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
  for (const DirEntry& e : with.value().entries) EXPECT_EQ(e.hidden, e.name == ".git");
}

TEST_F(LocalListingTest, EmptyFolderAndTrailingSlash) {
  const std::string f = dir("empty");
  auto listing = list_local_dir(f + "/", true);
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(serialize_dir_listing(listing.value()), "{\"entries\":[],\"skipped\":0}");
  write_file(f + "/x", "");
  auto one = list_local_dir(f + "/", true);
  ASSERT_TRUE(one.ok());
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

TEST_F(LocalListingTest, UnprivilegedUserSeesNamesOfAnUnsearchableFolderOnly) {
  const std::string readable = dir("readable-only");
  fs::create_directory(readable + "/sub");
  write_file(readable + "/file.txt", "abc");
  chmod(readable.c_str(), 0444);
  const std::string unreadable = dir("unreadable");
  chmod(unreadable.c_str(), 0311);

  auto out = testing::run_as_unprivileged([&] {
    std::string text;
    auto listing = list_local_dir(readable, true);
    if (!listing.ok()) return "error: " + listing.error().text_with_path();
    for (const DirEntry& e : listing.value().entries) {
      text += e.name + (e.is_dir ? "/" : "") + "|" + e.owner + "|" + e.group + "|" + e.mode_str +
              "|" + std::to_string(e.size) + "|" + e.kind + "\n";
    }
    auto denied = list_local_dir(unreadable, true);
    text += denied.ok() ? "listed" : denied.error().text_with_path();
    return text;
  });
  if (!out) GTEST_SKIP() << "cannot switch to uid 65534";
  // Order is the file system's; compare the lines as a set.
  EXPECT_NE(out->find("file.txt||||0|Textdokument\n"), std::string::npos) << *out;
  EXPECT_NE(out->find("sub/||||0|Ordner\n"), std::string::npos) << *out;
  EXPECT_NE(out->find(unreadable + ": Permission denied (os error 13)"), std::string::npos) << *out;
}

}  // namespace
}  // namespace tandemix
