/*
 * Checks preview_info and read_text_preview against real files, folders, links and a pipe, which
 * each test makes in a temporary folder of its own. Most expectations sit in tables that a loop
 * walks, with the name, path or limit streamed so that a failure tells which row broke. Error
 * texts are compared whole, number included, so a change of wording breaks these tests.
 */
#include "core/previews.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before this returns and a preview
// sees all of it.
void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(PreviewInfo, NamesWhatAnEntryIsFollowingLinks) {
  test_support::TempFolder tree;
  struct Case {
    std::string name;
    bool folder;
    const char* ext;
    const char* kind;
  };
  // The extension keeps its case, while the kind ignores it: "README.MD" gives "MD" and "text". A
  // leading dot starts no extension, so ".gitignore" has none, and a folder has none whatever its
  // name.
  const Case cases[] = {
      {"README.MD", false, "MD", "text"},      {"photo.HEIC", false, "HEIC", "image"},
      {"archive.zip", false, "zip", "binary"}, {"LICENSE", false, "", "other"},
      {".gitignore", false, "", "other"},      {"notes.gitignore", false, "gitignore", "text"},
      {"photos.png", true, "", "dir"},
  };
  for (const Case& c : cases) {
    if (c.folder) fs::create_directory(tree / c.name);
    else write_file(tree / c.name, "12345");
    auto info = preview_info(tree / c.name);
    ASSERT_TRUE(info.ok()) << c.name;
    EXPECT_EQ(info.value().name, c.name);
    EXPECT_EQ(info.value().ext, c.ext) << c.name;
    EXPECT_EQ(info.value().kind, c.kind) << c.name;
    EXPECT_EQ(info.value().size, c.folder ? 0u : 5u) << c.name;
  }
  // Size and folder flag come from the link's target, but the kind comes from the link's own name,
  // which has no extension: hence 5 bytes and "other".
  fs::create_symlink(tree / "README.MD", tree / "link-to-readme");
  auto through = preview_info(tree / "link-to-readme");
  ASSERT_TRUE(through.ok());
  EXPECT_EQ(std::make_tuple(through.value().is_dir, through.value().size, through.value().kind),
            std::make_tuple(false, std::uint64_t{5}, std::string("other")));

  fs::create_symlink(tree / "nowhere", tree / "dangling");
  auto dangling = preview_info(tree / "dangling");
  ASSERT_FALSE(dangling.ok());
  EXPECT_EQ(dangling.error().text(), "No such file or directory (os error 2)");
}

TEST(PreviewInfo, TheHomeFolderIsAFolderWithItsKeysInThePagesOrder) {
  test_support::TempFolder home;
  const timespec old[2] = {{-5, 0}, {-5, 0}};
  // Five seconds before 1970: the expected JSON has mtime 0, not a negative number.
  utimensat(AT_FDCWD, home.path().c_str(), old, 0);
  test_support::ScopedEnv env("HOME", home.path());
  auto info = preview_info("~");
  ASSERT_TRUE(info.ok());
  const std::string name = home.path().substr(home.path().rfind('/') + 1);
  EXPECT_EQ(serialize_preview_info(info.value()),
            R"({"name":")" + name + R"(","path":")" + home.path() +
                R"(","isDir":true,"size":0,"mtime":0,"ext":"","kind":"dir"})");
}

TEST(TextPreview, ReadsOnceAtMostAMebibyteAndReplacesWhatIsNotUtf8) {
  test_support::TempFolder tree;
  const std::string big = tree / "big.log";
  write_file(big, std::string(2 * 1024 * 1024, 'a'));
  const std::string accent = tree / "cut.txt";
  write_file(accent, "a\xc3\xa9");  // "aé": two bytes cut "é" in half
  struct Case {
    std::string path;
    std::uint64_t max_bytes;
    std::string want;
  };
  // A limit of 0 still reads one byte. A limit of 2 reads "a" and the first half of "é", which
  // becomes the replacement character U+FFFD.
  const Case cases[] = {
      {accent, 0, "a"},
      {accent, 2, "a\xef\xbf\xbd"},
      {accent, 65536, "a\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text_preview(c.path, c.max_bytes).value(), c.want) << c.max_bytes;
  // The file holds 2,097,152 bytes and the caller allows 5,000,000, yet 1,048,576 come back.
  EXPECT_EQ(read_text_preview(big, 5'000'000).value().size(), 1'048'576u);
  struct Failure {
    std::string path;
    const char* text;
  };
  const Failure failures[] = {
      {tree.path(), "Is a directory (os error 21)"},
      {tree / "missing", "No such file or directory (os error 2)"},
  };
  for (const Failure& f : failures) EXPECT_EQ(read_text_preview(f.path, 100).error().text(), f.text) << f.path;
}

// A named pipe without a writer: the read must not wait for one.
TEST(TextPreview, ANamedPipeAnswersAtOnce) {
  test_support::TempFolder tree;
  const std::string pipe = tree / "x.log";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto answer = std::async(std::launch::async, [&] { return read_text_preview(pipe, 65536); });
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The future's destructor waits for its thread, so without this a failing test would hang
    // instead of reporting.
    close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));  // lets the waiting open finish
    FAIL() << "the read waited for a writer";
  }
  auto text = answer.get();
  ASSERT_TRUE(text.ok()) << text.error().text();
  EXPECT_EQ(text.value(), "");
}

}  // namespace
}  // namespace tandemix
