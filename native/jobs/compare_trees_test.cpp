/*
 * Builds real folder trees on disk, runs compare_trees on them and checks the answer as short text
 * lines made of action, relative path and size. The large table gives every row its own scratch
 * folder, while the other tests share the fixture's src_ and dst_. Refusals are checked by their
 * exact error text, and the order of the answer has a test of its own. The permission test runs in
 * two roles: a root process prepares the folders and an unprivileged one compares them.
 */
#include "jobs/compare_trees.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/compare_test_support.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_lookup.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using namespace compare_test;
namespace fs = std::filesystem;

// The rows check which lines come back, not their order: one of them writes deletions ahead of an
// update, although compare_trees puts deletions last. KeepsTheWalkOrderWithDeletionsLast covers
// the order.
TEST_F(CompareTreesTest, ListsWhatAOneWaySyncHasToDo) {
  // One row of the table. build fills two existing, empty roots, tune then changes the options,
  // and want holds the expected lines.
  struct Case {
    // Printed when the row fails, since all rows share one test name.
    const char* fact;
    std::function<void(const std::string& src, const std::string& dst)> build;
    std::function<void(CompareOptions&)> tune;
    // A "{}" takes the place of a size that depends on the file system, such as that of a folder;
    // with_target_sizes gets dst to fill it in.
    Lines want;
  };
  const auto none = [](CompareOptions&) {};
  const auto limit_10mb = [](CompareOptions& o) { o.size_limit = 10'000'000; };
  const auto delete_extra = [](CompareOptions& o) { o.delete_extra = true; };
  // Used with and without a limit. Without one the whole tree collapses into "copy photos/ 0";
  // with 10,000,000 the files have to be judged one at a time.
  const auto photos = [](const std::string& src, const std::string& dst) {
    make_file(src + "/photos/small.jpg", 1);
    // Exactly the limit still counts as within it; the next file is one byte larger and is left
    // out.
    make_file(src + "/photos/at-limit.jpg", 10'000'000);
    make_file(src + "/photos/over.jpg", 10'000'001);
    // The only file in big is over the limit, so big yields no line at all, unlike the folder
    // below that is empty from the start.
    make_file(src + "/photos/big/only-huge.mov", 20'000'000);
    fs::create_directories(src + "/photos/empty");
  };
  // Both pairs agree in size, and neither source is newer than its target, so only reading the
  // content can tell them apart.
  const auto same_size_and_time = [](const std::string& src, const std::string& dst) {
    // Despite its name this pair differs in content: "a" on the source side, "b" on the target
    // side. It becomes an update only when verify_checksums is set.
    make_file(src + "/same.bin", 300'000, kPast, "a");
    make_file(dst + "/same.bin", 300'000, kPast, "b");
    make_file(src + "/equal.bin", 300'000, kPast, "a");
    // The target is 50 s newer and the content equal, so this pair must stay unlisted even when
    // the content is read.
    make_file(dst + "/equal.bin", 300'000, kPast + 50, "a");
  };
  const Case cases[] = {
      {"a new folder is one line, however much it holds",
       [](auto src, auto dst) { for (int i = 0; i < 1000; ++i) make_file(src + "/photos/" + std::to_string(i) + ".jpg"); },
       none, {"copy photos/ 0"}},
      {"with a size limit a new folder's files are listed one by one, larger ones left out, an empty folder kept",
       photos, limit_10mb,
       {"copy photos/at-limit.jpg 10000000", "copy photos/empty/ 0", "copy photos/small.jpg 1"}},
      {"a size limit of 0 is no limit", photos, [](CompareOptions& o) { o.size_limit = 0; }, {"copy photos/ 0"}},
      {"a size limit leaves out large files of existing folders too",
       [](auto src, auto dst) {
         // One byte over the limit. The link to this file is still listed, with the 10,000,001
         // bytes of the file it leads to rather than the length of its own text.
         make_file(src + "/big.iso", 10'000'001);
         make_file(src + "/note.txt", 3);
         make_link("big.iso", src + "/link-to-big");  // the limit is for files, not links
       },
       limit_10mb, {"copy link-to-big 10000001", "copy note.txt 3"}},
      {"a source one second newer is unchanged, three seconds newer an update",
       [](auto src, auto dst) {
         // Time stamps get some tolerance, as file systems store them with different precision. A
         // lead of 1 s is ignored and one of 3 s counts; the row does not pin down exactly 2 s.
         make_file(src + "/one.txt", 5, kPast + 1);
         make_file(dst + "/one.txt", 5, kPast);
         make_file(src + "/three.txt", 5, kPast + 3);
         make_file(dst + "/three.txt", 5, kPast);
       },
       none, {"update three.txt 5"}},
      {"another size is an update even when the source is older",
       [](auto src, auto dst) {
         // The source is 100 s older, so time alone would call for nothing; the sizes 3 and 4 are
         // what make it an update.
         make_file(src + "/a.txt", 3, kPast);
         make_file(dst + "/a.txt", 4, kPast + 100);
       },
       none, {"update a.txt 3"}},
      {"a source dated next year counts as written now",
       [](auto src, auto dst) {
         // Taken at face value, a time a year ahead would make both files updates on every run.
         // Counted as now, it is level with fresh.txt in the target but 10 s ahead of stale.txt.
         const time_t next_year = now_secs() + 365 * 24 * 3600;
         make_file(src + "/fresh.txt", 5, next_year);
         make_file(dst + "/fresh.txt", 5, now_secs());
         make_file(src + "/stale.txt", 5, next_year);
         make_file(dst + "/stale.txt", 5, now_secs() - 10);
       },
       none, {"update stale.txt 5"}},
      {"the ignore file hides names at any depth, file endings and paths below a folder",
       [](auto src, auto dst) {
         // The file is itself listed with its 52 bytes: 10 + 14 + 7 + 11 + 10 for the five lines,
         // line ends included. The "\r" must not become part of the "*.log" pattern, and the "!"
         // line does not bring keep.log back, so that file stays hidden.
         std::ofstream(src + "/.tandemixignore") << "# comment\nnode_modules/\n*.log\r\ndocs/*.tmp\n!keep.log\n";
         make_file(src + "/node_modules/x.js");
         make_file(src + "/web/node_modules/y.js");
         make_file(src + "/app.log");
         make_file(src + "/keep.log");
         make_file(src + "/docs/a.tmp");
         make_file(src + "/docs/sub/b.tmp");
         make_file(src + "/docs/readme.md");
         make_file(src + "/other/c.tmp");
         // Because web and docs/sub exist in the target, they are not new folders and get no line
         // of their own; only their visible content could be listed.
         fs::create_directories(dst + "/web");
         fs::create_directories(dst + "/docs/sub");
         make_file(dst + "/stale.log");   // hidden from the deletions as well
         make_file(dst + "/docs/old.tmp");
       },
       delete_extra,
       {"copy .tandemixignore 52", "copy docs/readme.md 1", "copy other/ 0"}},
      {"a new folder that holds an ignored name is listed entry by entry, without it",
       [](auto src, auto dst) {
         std::ofstream(src + "/.tandemixignore") << "*.log\n";
         make_file(src + "/app/main.c");
         // This one ignored file forces app to be split up, since a single "copy app/" line would
         // stand for the log as well. The folder clean holds nothing ignored and stays one line.
         make_file(src + "/app/build/out.log");
         make_file(src + "/app/build/out.o");
         // No file line would imply this folder, so it needs a line of its own.
         fs::create_directories(src + "/app/empty");
         make_file(src + "/clean/a.txt");
       },
       none, {"copy .tandemixignore 6", "copy app/build/out.o 1", "copy app/empty/ 0", "copy app/main.c 1", "copy clean/ 0"}},
      {"the program's own working entries are never listed; .trunk's other content is",
       [](auto src, auto dst) {
         // The only entry here that is listed. As out and logs beside it are hidden, .trunk cannot
         // be given as one folder line.
         make_file(src + "/.trunk/config.yaml");
         make_file(src + "/.trunk/out/o");
         make_file(src + "/.trunk/logs/l");
         make_file(src + "/.TandemixUndo/batch/u");
         make_file(src + "/.a.txt.tandemix-77-0.inprogress");
         make_file(src + "/sub/.b.txt.tandemix-77-3.inprogress");
         // With sub on both sides the walk enters it, and the working files there have to be
         // hidden from the copies and from the deletions alike.
         fs::create_directories(dst + "/sub");
         make_file(dst + "/.TandemixUndo/z");
         make_file(dst + "/sub/.c.tandemix-8-1.inprogress");
       },
       delete_extra, {"copy .trunk/config.yaml 1"}},
      {"a .trunk only in the target is entered, so that its work folders stay",
       [](auto src, auto dst) {
         // A single "delete .trunk/" line would take out/ along with it, so the folder is entered
         // and only cfg is listed.
         make_file(dst + "/.trunk/out/x");
         make_file(dst + "/.trunk/cfg", 2);
       },
       delete_extra, {"delete .trunk/cfg 2"}},
      {"deletions: a target-only folder is one line, files their own size",
       [](auto src, auto dst) {
         make_file(dst + "/old/a");
         make_file(dst + "/old/deeper/b");
         make_file(dst + "/gone.txt", 3);
         // A link is listed for deletion by its own size, the length of its text: "gone.txt" has 8
         // characters.
         make_link("gone.txt", dst + "/gone-link");
         make_file(src + "/kept/x");
         make_file(dst + "/kept/x");
         make_file(dst + "/kept/extra", 4);
         // A file in the source against a folder in the target gives two lines for one path: the
         // deletion of the folder and an update with the file's size.
         make_file(src + "/was-folder");
         make_file(dst + "/was-folder/inside", 6);  // the source has a file there: in the way, one line
       },
       delete_extra,
       {"delete old/ {}", "delete gone.txt 3", "delete gone-link 8", "delete kept/extra 4",
        "delete was-folder/ {}", "update was-folder 1"}},
      {"without deleteExtra target-only entries stay unlisted",
       [](auto src, auto dst) { make_file(dst + "/old/a"); }, none, {}},
      {"a source folder where the target has a file or a link is a folder copy",
       [](auto src, auto dst) {
         make_file(src + "/d/x");
         make_file(dst + "/d");
         make_file(src + "/e/x");
         // The link leads to a real folder, yet the target side is not followed: e is listed as a
         // folder copy, just like d, where a plain file is in the way.
         fs::create_directories(dst + "/real-e");
         make_link("real-e", dst + "/e");
       },
       none, {"copy d/ 0", "copy e/ 0"}},
      {"links: dangling ones by their own size, links to folders as folders, texts compared as paths",
       [](auto src, auto dst) {
         // Beside src rather than in it, so the link targets do not show up as entries of the
         // walk.
         const std::string outside = fs::path(src).parent_path().string() + "/outside";
         make_file(outside + "/f", 5);
         make_file(outside + "/g", 7);
         fs::create_directories(outside + "/dir");
         // With nothing to follow, the size is the length of the link text, 7 for "nowhere".
         make_link("nowhere", src + "/dangling");
         make_link("nowhere", src + "/dangling-but-present");
         // The target has something under this name already, and a source link that leads nowhere
         // gives no reason to replace it, so no line is expected.
         make_file(dst + "/dangling-but-present", 2);
         make_link(outside + "/dir", src + "/to-dir");
         make_link(outside + "/dir", src + "/to-dir-is-folder");
         // A source link to a folder counts as a folder, so a real folder in the target already
         // matches it.
         fs::create_directories(dst + "/to-dir-is-folder");
         make_link(outside + "/dir", src + "/to-dir-is-file");
         make_file(dst + "/to-dir-is-file");
         make_link(outside + "/f", src + "/same-text");
         // The doubled slash and the "." change the text but not the path, so the two links are
         // equal.
         make_link(outside + "//./f", dst + "/same-text");
         make_link(outside + "/f", src + "/other-text");
         // The link texts name different files, which makes an update; its size 5 is that of f,
         // which the source link leads to, not the 7 of g.
         make_link(outside + "/g", dst + "/other-text");
         make_link(outside + "/f", src + "/to-file");
       },
       none,
       {"copy dangling 7", "copy to-dir/ 0", "copy to-file 5", "update other-text 5", "update to-dir-is-file 0"}},
      {"a source file or a link to one against a target folder is an update",
       [](auto src, auto dst) {
         fs::create_directories(dst + "/f");
         fs::create_directories(dst + "/l");
         struct stat folder {};
         // With the folder's size and the old time kPast on the source file, neither size nor time
         // hints at a change. Only the difference in kind can produce the update.
         lstat((dst + "/f").c_str(), &folder);  // the file gets the folder's own size
         make_file(src + "/f", folder.st_size, kPast);
         make_file(src + "/target-of-l", folder.st_size, kPast);
         make_link("target-of-l", src + "/l");
         // Equal on both sides, so that the file behind the link adds no line of its own.
         make_file(dst + "/target-of-l", folder.st_size, kPast);
       },
       none, {"update f {}", "update l {}"}},
      {"pipes, sockets and devices are left out",
       [](auto src, auto dst) { ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0644), 0); }, none, {}},
      {"equal size and time: the content counts only with verifyChecksums",
       same_size_and_time,
       none, {}},
      {"with verifyChecksums other content is an update",
       same_size_and_time,
       [](CompareOptions& o) { o.verify_checksums = true; }, {"update same.bin 300000"}},
  };
  for (const Case& c : cases) {
    // A new scratch folder per row keeps the entries of one row out of the next; it has to outlive
    // the comparison and the check below.
    testing::ScratchDir scratch;
    const std::string src = scratch / "src", dst = scratch / "dst";
    fs::create_directory(src);
    fs::create_directory(dst);
    c.build(src, dst);
    CompareOptions o;
    o.source = src;
    o.target = dst;
    c.tune(o);
    const auto result = compare_trees(o);
    // An error ends the whole test here, as there is no value to read; a mere difference in the
    // lines lets the remaining rows run.
    ASSERT_TRUE(result.ok()) << c.fact << ": " << result.error().text();
    EXPECT_EQ(lines(result.value()), with_target_sizes(c.want, dst)) << c.fact;
  }
}

// Each case pairs two roots with the full error text, so a change of wording or of the check that
// answers first shows up here.
TEST_F(CompareTreesTest, RefusesWhatItCannotCompare) {
  make_file(src_ + "/a.txt");
  fs::create_directories(src_ + "/b");
  // Inside the source only once the link is resolved; comparing the path texts would miss it.
  make_link(src_ + "/b", scratch_ / "into-src");
  // The reverse case: the source is named through a link while the target uses the real path.
  make_link(src_, scratch_ / "src-link");
  const std::string drive = scratch_ / "drive";
  const std::string share = scratch_ / "share";
  fs::create_directories(drive + "/bucket");
  fs::create_directories(share);
  remote::MountRecord objects;
  // drive and share are ordinary scratch folders; the registry records alone make them count as
  // remote storage.
  objects.mount_path = drive;
  objects.descriptor = "s3://profile-1";
  objects.object_storage = [] { remote::ObjectStorageProfile p; p.id = "profile-1"; return p; }();
  remote::MountRecord server;
  server.mount_path = share;
  server.descriptor = "ftp://ann@host:21";
  // The protocol is set but no host, so listing this side fails before any server could be
  // contacted.
  server.spec.emplace();
  server.spec->protocol = remote::RemoteProtocol::Ftp;
  remote::lock_mount_registry().records().push_back(std::move(objects));
  remote::lock_mount_registry().records().push_back(std::move(server));
  // Makes "~/src" and src_ the same folder. It has to stay in force to the end of the test, where
  // the last comparison uses a tilde for both sides.
  testing::ScopedEnv home("HOME", scratch_.path());

  // Source and target, then the expected text. Strings with a zero byte are built with an explicit
  // length of 3, since a plain literal would end at that byte.
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{src_, src_ + "/b"}, "Zielverzeichnis liegt innerhalb der Quelle: " + src_ + "/b"},
      {{src_, src_}, "Zielverzeichnis liegt innerhalb der Quelle: " + src_},
      {{src_, scratch_ / "into-src"}, "Zielverzeichnis liegt innerhalb der Quelle: " + scratch_ / "into-src"},
      {{"~/src", "~/src/new"}, "Zielverzeichnis liegt innerhalb der Quelle: " + src_ + "/new"},
      {{scratch_ / "src-link", src_ + "/new"}, "Zielverzeichnis liegt innerhalb der Quelle: " + src_ + "/new"},
      {{src_ + "/a.txt", dst_}, "Quelle ist kein Verzeichnis: " + src_ + "/a.txt"},
      {{scratch_ / "missing", dst_}, "Quelle ist kein Verzeichnis: " + scratch_ / "missing"},
      {{src_ + std::string("\0/b", 3), dst_}, "Quelle ist kein Verzeichnis: " + src_ + std::string("\0/b", 3)},
      {{src_, "relative/nowhere"}, "Zielpfad prüfen fehlgeschlagen: ungültiger Zielpfad: relative/nowhere"},
      {{src_, dst_ + std::string("\0/x", 3)}, "Zielpfad prüfen fehlgeschlagen: Pfad enthält ein Nullbyte"},
      // Drive sides are listed, not walked: what cannot be listed fails the comparison.
      {{drive + "/bucket", dst_}, "err.objectStorage.secretMissing"},  // no secret stored for the profile
      {{src_, share + "/x"}, "err.remote.host"},  // a server record without a host
  };
  for (const auto& [roots, want] : cases) {
    CompareOptions o;
    o.source = roots.first;
    o.target = roots.second;
    EXPECT_EQ(error_of(o), want) << roots.first << " -> " << roots.second;
  }
  // The same source is accepted once the target is a sibling, which shows that the refusals above
  // come from the roots and not from what src_ holds.
  CompareOptions from_home;
  from_home.source = "~/src";
  from_home.target = "~/dst";
  const auto result = compare_trees(from_home);
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(lines(result.value()), (Lines{"copy a.txt 1", "copy b/ 0"}));
}

// The sync dialog compares folder "a" of /x/a with the other pane at /x/a, so the target holds
// the source: it must never be listed for deletion, nor compared against itself.
TEST_F(CompareTreesTest, ASourceInsideTheTargetIsNeverADeletion) {
  // The target is x/a and the source x/a/a, so the source's relative path "f" is looked up as
  // x/a/f, which does not exist, and becomes a copy.
  const std::string x = scratch_ / "x";
  make_file(x + "/a/a/f", 2);
  // The source's own "a" is compared with the target's "a", which is the source; for the
  // deletions the target's "a" is not entered, else the source would be compared with itself.
  make_file(x + "/a/a/a/nested", 3);
  make_file(x + "/a/other", 4);
  CompareOptions o;
  o.source = x + "/a/a";
  o.target = x + "/a";
  o.delete_extra = true;
  auto result = compare_trees(o);
  ASSERT_TRUE(result.ok()) << result.error().text();
  // Entering the target's "a" for the deletions would set x/a/a/f against the absent x/a/a/a/f and
  // list one of the source's own files as a deletion.
  EXPECT_EQ(lines(result.value()), (Lines{"copy a/nested 3", "copy f 2", "delete other 4"}));

  // Deeper: what holds the source is entered but not listed; the rest of it is compared.
  make_file(x + "/t/h/src/f", 2);
  make_file(x + "/t/h/stray", 5);
  // Shares the prefix "src" with the source folder but is a different entry, so it must be listed:
  // containment goes by whole path components, not by text.
  make_file(x + "/t/h/src2", 6);
  make_link(x + "/t", scratch_ / "t-link");  // a target named through a link
  o.source = x + "/t/h/src";
  o.target = scratch_ / "t-link";
  result = compare_trees(o);
  ASSERT_TRUE(result.ok()) << result.error().text();
  // The source has no h, which would normally give one "delete h/" line; as h holds the source,
  // its other entries are listed singly instead.
  EXPECT_EQ(lines(result.value()), (Lines{"copy f 2", "delete h/src2 6", "delete h/stray 5"}));
}

TEST_F(CompareTreesTest, KeepsTheWalkOrderWithDeletionsLast) {
  for (int i = 0; i < 30; ++i) make_file(src_ + "/n" + std::to_string(i));
  for (int i = 0; i < 30; ++i) make_file(dst_ + "/old" + std::to_string(i));
  Lines read_order;
  // Reads the same unchanged folder that the comparison will read, so both see the file system's
  // own order; sorted names would not do as an expectation.
  for (const auto& e : fs::directory_iterator(src_)) read_order.push_back("copy " + e.path().filename().string());
  for (const auto& e : fs::directory_iterator(dst_)) read_order.push_back("delete " + e.path().filename().string());
  CompareOptions o = options();
  o.delete_extra = true;
  const auto result = compare_trees(o);
  ASSERT_TRUE(result.ok()) << result.error().text();
  // Built by hand in the answer's order, without sizes, because the sequence is what is being
  // checked.
  Lines got;
  for (const SyncPreviewEntry& e : result.value()) got.push_back(std::string(sync_action_text(e.action)) + " " + e.rel);
  EXPECT_EQ(got, read_order);
}

// Root is not stopped by permission bits, so the comparison has to run as another user. Root
// builds the folders, the test is run again without privileges, and its answer comes back as text.
TEST_F(CompareTreesTest, FoldersAndMetadataThatCannotBeReadEndTheComparison) {
  const std::string fixture = scratch_.path();
  // Joins the results of all three pairs into one string, so that the unprivileged run can hand
  // back everything in a single answer.
  const auto run_all = [](const std::string& root) {
    std::string answer;
    for (const char* pair : {"a", "b", "c"}) {
      CompareOptions o;
      o.source = root + "/" + pair + "/src";
      o.target = root + "/" + pair + "/dst";
      o.delete_extra = true;
      const auto result = compare_trees(o);
      answer += std::string(pair) + ": " + (result.ok() ? "no error" : result.error().text()) + "\n";
    }
    return answer;
  };
  // The branch of the unprivileged run. It must come before any setup, as this run uses the
  // folders made by the root process and could not prepare them itself.
  if (test_support::running_unprivileged()) {
    test_support::answer_from_unprivileged(run_all(test_support::unprivileged_fixture()));
    return;
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  make_file(fixture + "/a/src/locked/f");  // a source folder it may not read
  // With locked on both sides it is not a new folder that one line could cover, so its content in
  // the source has to be read.
  fs::create_directories(fixture + "/a/dst/locked");
  chmod((fixture + "/a/src/locked").c_str(), 0);
  // The source's locked is readable and empty; the failure comes when the target's folder is read
  // for entries to delete.
  fs::create_directories(fixture + "/b/src/locked");  // a target folder it may not read, for the deletions
  make_file(fixture + "/b/dst/locked/g");
  chmod((fixture + "/b/dst/locked").c_str(), 0);
  make_file(fixture + "/c/src/sub/f");  // a target folder it may list but not look into
  make_file(fixture + "/c/dst/sub/f");
  // Read permission without search permission: the names can be listed, but lstat on sub/f fails.
  // That gives the metadata error instead of the read error.
  chmod((fixture + "/c/dst/sub").c_str(), 0644);
  // Changes the links themselves rather than what they lead to. The modes set above hold for the
  // new owner as well, who therefore stays locked out.
  for (const auto& e : fs::recursive_directory_iterator(fixture)) lchown(e.path().c_str(), 65534, 65534);
  // The iterator does not visit the root folder itself, so it is opened separately; otherwise the
  // other user could not get in at all.
  chmod(fixture.c_str(), 0755);
  const auto answer = test_support::ask_unprivileged(fixture);
  if (!answer) GTEST_SKIP() << "needs root to switch users";
  EXPECT_EQ(*answer,
            "a: Quelle lesen fehlgeschlagen: Permission denied (os error 13)\n"
            "b: Ziel lesen fehlgeschlagen: Permission denied (os error 13)\n"
            "c: Ziel-Metadaten lesen fehlgeschlagen: Permission denied (os error 13)\n");
}

}  // namespace
}  // namespace tandemix
