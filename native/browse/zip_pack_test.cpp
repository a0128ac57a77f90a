/*
 * Exercises zip_create on real files in a temporary folder. Results are checked in three ways:
 * with the system's unzip, by opening the archive with libzip, and by unpacking it with
 * zip_extract and comparing contents. Refusals are checked by their exact text and by what remains
 * in the folder. Small helpers run programs, parse unzip's listing and create files, and the
 * fixture supplies the folder and the usual target path.
 */
#include "browse/zip_pack.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <zip.h>

#include "browse/zip_temp.h"
#include "browse/zip_unpack.h"
#include "platform/child_process.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A file that can't be opened reads as an empty string.
std::string content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// argv must not be empty, as its first element is the program. A child that couldn't be run
// becomes an outcome with -1 and the error's text, so callers handle one type.
ChildOutcome run(std::vector<std::string> argv) {
  ChildRequest request;
  request.program = argv.front();
  request.args.assign(argv.begin() + 1, argv.end());
  auto outcome = run_child(std::move(request));
  return outcome.ok() ? outcome.value() : ChildOutcome{ChildEnd::Exited, -1, "", outcome.error().text()};
}

// "<mode> <method> <date.time> <name>" for every entry, as zipinfo shows them, in archive order.
Lines listing(const std::string& archive) {
  // -Z switches unzip to zipinfo's format and -T prints times as sortable digits, such as
  // 19800101.000000.
  const ChildOutcome listed = run({"/usr/bin/unzip", "-Z", "-T", archive});
  Lines lines;
  std::istringstream in(listed.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string mode, version, os, size, flags, method, when, name;
    // Lines with fewer than seven fields are no entries.
    if (!(fields >> mode >> version >> os >> size >> flags >> method >> when)) continue;
    // A mode such as "drwxr-xr-x" has ten characters; this drops longer heading lines, like the
    // one that starts with "Zip file size:".
    if (mode.size() != 10) continue;
    // The rest of the line is the name, so spaces inside it survive.
    std::getline(fields >> std::ws, name);
    lines.push_back(mode + " " + method + " " + when + " " + name);
  }
  return lines;
}

// The names of a folder in the order the file system lists them.
Lines listed_order(const std::string& folder) {
  // Left unsorted on purpose of comparison: the archive is expected to follow this same order,
  // which differs between file systems.
  Lines names;
  DIR* dir = opendir(folder.c_str());
  while (const dirent* e = readdir(dir)) {
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  }
  closedir(dir);
  return names;
}

// Gives each test its own folder and target path; file() creates missing parent folders and
// returns the full path.
class ZipCreateTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(tmp_ / name).parent_path());
    std::ofstream(tmp_ / name) << text;
    return tmp_ / name;
  }
  // What the folder holds besides the given names: a temporary file would show here.
  std::set<std::string> names_in_tmp() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp_.path())) names.insert(e.path().filename());
    return names;
  }
  // Must stay above zip_, whose initializer uses it.
  test_support::TempFolder tmp_;
  const std::string zip_ = tmp_ / "out.zip";
};

TEST_F(ZipCreateTest, AFolderGivesItsEntriesInWalkOrderDatedNineteenEighty) {
  file("docs/a.txt", "hello");
  fs::create_directory(tmp_ / "docs/e");
  EXPECT_EQ(zip_create({tmp_ / "docs"}, zip_), std::nullopt);
  Lines expected = {"drwxr-xr-x stor 19800101.000000 docs/"};
  // The two names can come in either order, so the expected lines are built from the actual
  // listing.
  for (const std::string& name : listed_order(tmp_ / "docs")) {
    expected.push_back(name == "e" ? "drwxr-xr-x stor 19800101.000000 docs/e/"
                                   : "-rw-r--r-- defN 19800101.000000 docs/a.txt");
  }
  EXPECT_EQ(listing(zip_), expected);
}

TEST_F(ZipCreateTest, UnzipAsAUserGivesFoldersTheUserCanUse) {
  // Root ignores permission bits, so a folder without its x bit would only show up for another
  // user, and switching users takes root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  file("docs/e/f.txt", "f");
  ASSERT_EQ(zip_create({tmp_ / "docs"}, zip_), std::nullopt);
  // The unprivileged user has to create "unpacked" in here.
  fs::permissions(tmp_.path(), fs::perms::all);
  const std::vector<std::string> as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  auto user = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), as_user.begin(), as_user.end());
    return run(argv);
  };
  ASSERT_TRUE(user({"/usr/bin/unzip", "-q", zip_, "-d", tmp_ / "unpacked"}).succeeded());
  // Creating a file needs both write and search permission on the folder, which 40755 gives its
  // owner.
  EXPECT_TRUE(user({"/usr/bin/touch", tmp_ / "unpacked/docs/e/new"}).succeeded());
  EXPECT_EQ(content(tmp_ / "unpacked/docs/e/f.txt"), "f");
}

TEST_F(ZipCreateTest, LinksInsideAreLeftOutAndALinkGivenAsSourcePacksItsFile) {
  file("docs/a.txt", "a");
  fs::create_symlink(tmp_ / "docs/a.txt", tmp_ / "docs/link");
  fs::create_symlink(tmp_ / "docs/a.txt", tmp_ / "top-link");
  // The missing third source is skipped without an error because the others exist.
  EXPECT_EQ(zip_create({tmp_ / "docs", tmp_ / "top-link", tmp_ / "missing"}, zip_), std::nullopt);
  ASSERT_EQ(zip_extract(zip_, tmp_ / "x"), std::nullopt);
  // symlink_status doesn't follow the link, so even a dangling one would count as present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / "x/docs/link")));
  EXPECT_EQ(content(tmp_ / "x/top-link"), "a");
}

TEST_F(ZipCreateTest, RefusalsLeaveNoTemporaryFile) {
  // Both files are called x, which makes their entry names collide in the second case.
  const std::string a = file("a/x", "1"), b = file("b/x", "2");
  file("existing.zip", "old");
  const struct {
    std::vector<std::string> srcs;
    std::string dst, answer;
  } cases[] = {
      {{a}, tmp_ / "existing.zip", "Ziel existiert bereits: " + tmp_ / "existing.zip"},
      {{a, b}, zip_, "invalid Zip archive: Duplicate filename: x"},
      {{tmp_ / "gone", tmp_ / "gone2"}, zip_, tmp_ / "gone" + ": No such file or directory (os error 2)"},
      {{a}, tmp_ / "no/such/folder.zip", "No such file or directory (os error 2)"},
      {{"/"}, zip_, "ungültiger Pfad: /"},
      {{a}, "/", "Ziel existiert bereits: /"},
  };
  // The cases share one folder, so anything a refusal left behind would show in the listing below.
  for (const auto& c : cases) EXPECT_EQ(zip_create(c.srcs, c.dst), c.answer) << c.dst;
  EXPECT_EQ(names_in_tmp(), (std::set<std::string>{"a", "b", "existing.zip"}));
  EXPECT_EQ(content(tmp_ / "existing.zip"), "old");
}

TEST_F(ZipCreateTest, AFileBeyondFourGibibytesIsRefusedBeforeItIsRead) {
  const std::string big = tmp_ / "big.bin";
  const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
  // 0x100000000 is 4294967296 bytes, one more than the largest size accepted.
  ASSERT_EQ(ftruncate(fd, 0x100000000ll), 0);  // sparse: no disk space used
  close(fd);
  EXPECT_EQ(zip_create({big}, zip_), "Large file option has not been set");
  EXPECT_EQ(names_in_tmp(), std::set<std::string>{"big.bin"});
}

TEST_F(ZipCreateTest, WhenAThousandTemporaryNamesAreTakenNoneIsTried) {
  file("a.txt", "a");
  // Asking for the counter uses up a number, so the next run begins one higher: if the call gives
  // 7, names 8 to 1007 are occupied.
  const std::uint64_t next = next_zip_temp_counter() + 1;
  for (std::uint64_t n = next; n < next + 1000; ++n) file(zip_temp_name("out.zip", n), "");
  EXPECT_EQ(zip_create({tmp_ / "a.txt"}, zip_), "keine freie temporäre Zieldatei gefunden");
  EXPECT_FALSE(fs::exists(zip_));
}

TEST_F(ZipCreateTest, NoSourceOrOnlySkippedOnesGiveAValidEmptyArchive) {
  EXPECT_EQ(zip_create({}, zip_), std::nullopt);
  // The message is accepted on either output stream.
  EXPECT_TRUE(run({"/usr/bin/unzip", "-l", zip_}).out.find("zipfile is empty") != std::string::npos ||
              run({"/usr/bin/unzip", "-l", zip_}).err.find("zipfile is empty") != std::string::npos);
  EXPECT_EQ(zip_extract(zip_, tmp_ / "empty"), std::nullopt);
  EXPECT_TRUE(fs::is_empty(tmp_ / "empty"));
}

// The byte E9 and a real U+FFFD look alike once bytes are replaced: each name is packed as its
// own bytes, without the UTF-8 mark, and comes back as itself.
TEST_F(ZipCreateTest, ANameThatIsNotUtf8IsPackedAsItsBytes) {
  // E9 alone isn't valid UTF-8. Only this file is packed; the second is there to be mistaken for
  // it.
  file("n/d\xE9", "latin");
  file("n/d\xEF\xBF\xBD", "lookalike");
  EXPECT_EQ(zip_create({tmp_ / "n/d\xE9"}, zip_), std::nullopt);
  int error = 0;
  zip_t* archive = zip_open(zip_.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(zip_get_num_entries(archive, 0), 1);
  // The raw flag returns the stored bytes without conversion. The pointer belongs to the archive,
  // so it is compared before the discard.
  EXPECT_STREQ(zip_get_name(archive, 0, ZIP_FL_ENC_RAW), "d\xE9");
  zip_discard(archive);
  ASSERT_EQ(zip_extract(zip_, tmp_ / "back"), std::nullopt);
  EXPECT_EQ(content(tmp_ / "back/d\xE9"), "latin");
  EXPECT_EQ(listed_order(tmp_ / "back").size(), 1u);
}

TEST_F(ZipCreateTest, AnArchiveWrittenIntoItsOwnSourceFolderLeavesItselfOut) {
  file("self/a.txt", "a");
  // The temporary file is created inside the folder before the walk starts, so the walk meets it
  // and has to recognise it by device and inode.
  ASSERT_EQ(zip_create({tmp_ / "self"}, tmp_ / "self/self.zip"), std::nullopt);
  int error = 0;
  zip_t* archive = zip_open((tmp_ / "self/self.zip").c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  std::set<std::string> names;
  // The set copies each name, so it stays valid after the discard.
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) names.insert(zip_get_name(archive, i, 0));
  zip_discard(archive);
  EXPECT_EQ(names, (std::set<std::string>{"self/", "self/a.txt"}));
}

TEST_F(ZipCreateTest, APackedTreeUnpacksToTheSameFiles) {
  file("t/a.txt", "alpha");
  // 300003 bytes with a distinct ending, so a file cut short would differ.
  file("t/sub/b.bin", std::string(300000, 'b') + "end");
  file("t/sub/deeper/empty", "");
  ASSERT_EQ(zip_create({tmp_ / "t"}, zip_), std::nullopt);
  ASSERT_EQ(zip_extract(zip_, tmp_ / "u"), std::nullopt);
  for (const char* name : {"a.txt", "sub/b.bin", "sub/deeper/empty"}) {
    EXPECT_EQ(content(tmp_ / "u/t/" + name), content(tmp_ / "t/" + name)) << name;
  }
  // unzip -t recomputes the checksums, a check that doesn't depend on zip_extract.
  EXPECT_TRUE(run({"/usr/bin/unzip", "-tq", zip_}).succeeded());
}

}  // namespace
}  // namespace tandemix
