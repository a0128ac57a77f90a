/*
 * Builds sources in temporary folders and compares the batch text, the file list and the cleanup
 * batch with what is expected. No sftp runs; the tests look at the text alone. The first test is a
 * table in which each case makes its source and then computes its expected text from the path it
 * got. The later tests cover sizes, names with unusual bytes, failures and cleanup.
 */
#include "remote/sftp_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

using test_support::TempFolder;
using ::testing::HasSubstr;
using ::testing::Not;

// The stream is a temporary that closes at the end of the statement, so the file has its full size
// when the batch is built.
void write_file(const std::string& path, size_t size) { std::ofstream(path, std::ios::binary) << std::string(size, 'x'); }

std::string marker(int n) { return sftp_marker_line(static_cast<std::uint64_t>(n)) + "\n"; }

// Every case builds its source in a fresh folder and checks the whole batch.
TEST(SftpBatch, LinesForFilesFoldersAndOverwrite) {
  // `expected` is a function because the source path, which is part of the put line, is known only
  // once the folder exists.
  struct Case {
    const char* name;
    std::function<std::string(const TempFolder&)> make;  // answers the source path
    std::string base;
    std::string remote;
    bool overwrite;
    std::function<std::string(const std::string& src)> expected;
    bool skipped;
  };
  const Case cases[] = {
      {"file below two folders gives the parent chain",
       [](const TempFolder& t) { write_file(t / "f.txt", 3); return t / "f.txt"; }, "", "a/b/f.txt", false,
       [](const std::string& src) {
         return "progress\n-mkdir \"a\"\n-mkdir \"a/b\"\nput \"" + src + "\" \"a/b/f.txt\"\n" + marker(0) + "bye\n";
       },
       false},
      {"two-component remote folder gives two -mkdir lines, subfolders their chains",
       [](const TempFolder& t) {
         // "src" does not appear on the server: its contents go straight under the remote path, so
         // src/sub/x becomes a/b/sub/x.
         std::filesystem::create_directories(t / "src/sub");
         write_file(t / "src/sub/x", 1);
         return t / "src";
       },
       " /srv/data ", "a/b", false,
       [](const std::string& src) {
         // "a" and "a/b" come twice, first for the remote folder and then as the leading parts of
         // "a/b/sub". The spaces around the base are gone from the "cd" line.
         return "progress\ncd \"/srv/data\"\n-mkdir \"a\"\n-mkdir \"a/b\"\n-mkdir \"a\"\n-mkdir \"a/b\"\n-mkdir "
                "\"a/b/sub\"\nput \"" + src + "/sub/x\" \"a/b/sub/x\"\n" + marker(0) + "bye\n";
       },
       false},
      {"overwrite replaces through the temporary name",
       [](const TempFolder& t) { write_file(t / "f", 1); return t / "f"; }, "", "f", true,
       [](const std::string& src) {
         // 77 is the pid passed in the loop below and 0 is the marker number of the first file.
         const std::string tmp = "\"f.tandemix-sftp-77-0.inprogress\"";
         return "progress\n-rm " + tmp + "\nput \"" + src + "\" " + tmp + "\n-rm \"f\"\nrename " + tmp + " \"f\"\n" +
                marker(0) + "bye\n";
       },
       false},
      {"names that start with \"-\" go as \"./-\", the temporary name too",
       [](const TempFolder& t) { write_file(t / "-rf", 1); return t / "-rf"; }, "-base", "-rf", true,
       [](const std::string& src) {
         // The suffix is added before quoting, so "./" stands inside the quotes in front of the
         // whole temporary name. The local path starts with the folder and needs no "./".
         const std::string tmp = "\"./-rf.tandemix-sftp-77-0.inprogress\"";
         return "progress\ncd \"./-base\"\n-rm " + tmp + "\nput \"" + src + "\" " + tmp + "\n-rm \"./-rf\"\nrename " +
                tmp + " \"./-rf\"\n" + marker(0) + "bye\n";
       },
       false},
      {"quotes and backslashes are escaped",
       [](const TempFolder& t) { write_file(t / "q\"b\\s", 1); return t / "q\"b\\s"; }, "", "q\"b\\s", false,
       [](const std::string& src) {
         // The source path is escaped by hand here so that the expected text does not come from
         // the function under test.
         std::string q;
         for (char c : src) {
           if (c == '"' || c == '\\') q.push_back('\\');
           q.push_back(c);
         }
         return "progress\nput \"" + q + "\" \"q\\\"b\\\\s\"\n" + marker(0) + "bye\n";
       },
       false},
      {"folders only give a -mkdir batch",
       [](const TempFolder& t) { std::filesystem::create_directories(t / "d/e"); return t / "d"; }, "", "d", false,
       [](const std::string&) { return std::string("progress\n-mkdir \"d\"\n-mkdir \"d\"\n-mkdir \"d/e\"\nbye\n"); },
       false},
      {"undo folder, temporary name, FIFO, dangling link and link to a folder are left out",
       [](const TempFolder& t) {
         // Each entry takes another way out: two by name, the pipe by its type, the dangling link
         // by a failed stat and the last link because its target is a folder. The folder "s"
         // itself is still created, so one "-mkdir" remains.
         std::filesystem::create_directories(t / "s/.TandemixUndo");
         write_file(t / "s/.TandemixUndo/inside", 1);
         write_file(t / "s/.x.tandemix-1-2.inprogress", 1);
         mkfifo((t / "s/pipe").c_str(), 0600);
         symlink("/nonexistent/target", (t / "s/dangling").c_str());
         symlink("/tmp", (t / "s/tofolder").c_str());
         return t / "s";
       },
       "", "s", false, [](const std::string&) { return std::string("progress\n-mkdir \"s\"\nbye\n"); }, true},
      {"a link to a file is put",
       [](const TempFolder& t) {
         // Both files lie in the same folder, but the link is the source, so the put line carries
         // the link's path and not that of its target.
         write_file(t / "real", 5);
         symlink((t / "real").c_str(), (t / "link").c_str());
         return t / "link";
       },
       "", "l", false,
       [](const std::string& src) { return "progress\nput \"" + src + "\" \"l\"\n" + marker(0) + "bye\n"; }, false},
      {"a temporary name as the source adds nothing",
       [](const TempFolder& t) { write_file(t / "x.tandemix-sftp-1-0.inprogress", 1); return t / "x.tandemix-sftp-1-0.inprogress"; },
       "", "x", false, [](const std::string&) { return std::string("progress\nbye\n"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps files of earlier cases out of the walk.
    TempFolder t;
    const std::string src = c.make(t);
    auto batch = build_sftp_batch(c.base, src, c.remote, c.overwrite, 77);
    // value() is read below, so a failed build has to end the test here.
    ASSERT_TRUE(batch) << batch.error().text();
    EXPECT_EQ(batch.value().text, c.expected(src));
    EXPECT_EQ(batch.value().skipped, c.skipped);
  }
}

TEST(SftpBatch, ListHoldsSizesInMarkerOrderAndLinksByTargetSize) {
  TempFolder t;
  // The link's own size would be the length of its target path, so 7 shows that the link was
  // followed.
  write_file(t / "real", 7);
  symlink((t / "real").c_str(), (t / "link").c_str());
  auto batch = build_sftp_batch("", t / "link", "l", false, 1);
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch.value().files.size(), 1u);
  EXPECT_EQ(batch.value().files[0].label, t / "link");
  EXPECT_EQ(batch.value().files[0].size, 7u);
}

TEST(SftpBatch, BadNamesFailAndLocalBytesStayBytes) {
  TempFolder t;
  write_file(t / "line\nfeed", 1);
  // The line feed is in the local name while the remote name is fine, so the error comes from
  // quoting the local path.
  auto lf = build_sftp_batch("", t / "line\nfeed", "ok", false, 1);
  ASSERT_FALSE(lf);
  EXPECT_EQ(lf.error().text(), "Ungültiger SFTP-Dateiname");
  auto remote_c1 = build_sftp_batch("", t / "line\nfeed", "a\xc2\x85", false, 1);
  ASSERT_FALSE(remote_c1);

  // Names that are not UTF-8 keep their bytes on both sides: two of them never meet in one
  // remote name. Only the label for the page is text.
  std::filesystem::create_directories(t / "d");
  write_file(t / "d/bad\xff", 1);
  write_file(t / "d/bad\xfe", 1);
  auto batch = build_sftp_batch("", t / "d", "d", false, 1);
  ASSERT_TRUE(batch) << batch.error().text();
  // Substrings are checked because the folder may list the two files in either order.
  EXPECT_THAT(batch.value().text, HasSubstr("put \"" + t.path() + "/d/bad\xff\" \"d/bad\xff\"\n"));
  EXPECT_THAT(batch.value().text, HasSubstr("put \"" + t.path() + "/d/bad\xfe\" \"d/bad\xfe\"\n"));
  ASSERT_EQ(batch.value().files.size(), 2u);
  // FF and FE are both replaced by U+FFFD, so the two labels are equal and the check holds in
  // either order.
  EXPECT_EQ(batch.value().files.at(0).label, t.path() + "/d/bad\xef\xbf\xbd");

  // The source is looked up before anything is uploaded, so a missing one fails with its path and
  // the system's reason.
  auto missing = build_sftp_batch("", t / "missing", "x", false, 1);
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().text(), HasSubstr(t.path() + "/missing: No such file or directory"));
}

TEST(SftpBatch, CleanupRemovesOnlyTheTemporaryNameOfTheFileInHand) {
  TempFolder t;
  std::filesystem::create_directories(t / "s");
  write_file(t / "s/a", 1);
  write_file(t / "s/b", 1);
  auto batch = build_sftp_batch("/srv", t / "s", "s", true, 9);
  ASSERT_TRUE(batch) << batch.error().text();
  // Either "a" or "b" may be second, so the name is read from the list and just its ending, pid 9
  // and marker 1, is checked.
  const std::string second = batch.value().files.at(1).temporary;
  EXPECT_THAT(second, HasSubstr(".tandemix-sftp-9-1.inprogress\""));
  // The cleanup needs the same "cd" as the upload, or the relative name would point into another
  // folder.
  EXPECT_EQ(sftp_cleanup_batch(batch.value(), 1), "cd \"/srv\"\n-rm " + second + "\nbye\n");
  EXPECT_EQ(sftp_cleanup_batch(batch.value(), 2), "");  // every file went through

  auto plain = build_sftp_batch("", t / "s", "s", false, 9);
  ASSERT_TRUE(plain);
  EXPECT_EQ(sftp_cleanup_batch(plain.value(), 0), "");  // without overwrite nothing is temporary
}

}  // namespace
}  // namespace tandemix::remote
