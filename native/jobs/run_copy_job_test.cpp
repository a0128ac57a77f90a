/*
 * Runs whole jobs on real folders and compares the error text, the files left behind and the
 * recorded events. No routes are set, so every item takes the local path: a rename where that
 * works, otherwise a copy followed by the removal of the source. States that are hard to produce,
 * such as I/O errors, a file vanishing midway or a system without links, come from replaced file
 * calls that are active while a scoped object lives. Two tests need more than that and run
 * themselves again, in a private mount namespace or as an unprivileged user.
 */
#include "jobs/run_copy_job.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::exists_entry;
using copy_test::names_in;
using copy_test::read_file;
using copy_test::write_file;

// "$" in a text stands for the scratch folder.
std::string at(const std::string& root, std::string text) {
  // The search goes on behind the inserted folder, so a "$" in the folder's own name is not
  // replaced again. With root "/t", "$/a: $" first becomes "/t/a: $", and the search resumes at
  // index 2 and finds the next one at index 6.
  for (std::size_t pos = text.find('$'); pos != std::string::npos; pos = text.find('$', pos + root.size())) {
    text.replace(pos, 1, root);
  }
  return text;
}

// Gives the text stored in the link without following it. For anything that is not a link the
// error is dropped and the answer is empty, which then fails the comparison.
std::string link_text(const std::string& path) {
  std::error_code ignored;
  return fs::read_symlink(path, ignored).string();
}

// Tells a rename from a copy: a renamed entry keeps its number, a newly made one gets its own.
// Answers 0 when the entry cannot be read.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The system's calls, except that opening a path ending in `suffix` fails with `err`.
FileCalls calls_failing_open(std::string suffix, int err) {
  FileCalls calls = system_file_calls();
  // Keeps a copy of the earlier function before replacing it; calling calls.open from inside would
  // end in endless recursion.
  calls.open = [suffix, err, real = calls.open](const char* path, int flags, mode_t mode) {
    if (std::string(path).ends_with(suffix)) {
      // Callers learn the cause from errno, as after a real failed open, so it has to be set
      // before returning -1.
      errno = err;
      return -1;
    }
    return real(path, flags, mode);
  };
  return calls;
}

class RunCopyJobTest : public ::testing::Test {
 protected:
  std::optional<std::string> run(JobKind kind, const std::vector<JobItem>& items) {
    return run_copy_job(CopyJob{"job-e", kind, items, std::nullopt}, cancel_, events_.sink(), routes_);
  }
  // Valid after any run, because a run sends its first event before it looks at the items.
  JobProgress last_event() { return events_.events().back(); }

  // Declared before root_, which is initialised from it.
  testing::ScratchDir scratch_;
  const std::string root_ = scratch_.path();
  copy_test::RecordingSink events_;
  CopyRoutes routes_;
  CancelFlag cancel_;
};

// One job with its preparation and its expected end. Items and error text are written with "$"
// because the folder's name is known only when the case runs; check may be empty when the error
// text says enough.
struct EngineCase {
  const char* fact;
  std::function<void(const std::string& root)> prepare;
  JobKind kind;
  std::vector<JobItem> items;  // "$" stands for the scratch folder
  const char* error;           // the run's error text, null for success
  std::function<void(const std::string& root, const JobProgress& last)> check;
};

// Every case in a fresh folder of its own.
TEST_F(RunCopyJobTest, LocalItemsOnRealFolders) {
  // The returned function keeps only the two pointers, which is enough because the cases pass
  // string literals, and those live as long as the program.
  const auto file = [](const char* name, const char* content) {
    return [=](const std::string& root) { write_file(root + "/" + name, content); };
  };
  // Combines two preparations into one, run in the order given.
  const auto both = [](auto a, auto b) {
    return [=](const std::string& root) {
      a(root);
      b(root);
    };
  };
  // Puts the two kinds of entry a copy leaves out next to an ordinary file, so that a case can see
  // that only the ordinary one arrives.
  const auto undo_and_temporary = [](const std::string& root) {
    fs::create_directories(root + "/d/.TandemixUndo/staged");
    write_file(root + "/d/.TandemixUndo/staged/x", "x");
    write_file(root + "/d/.f.tandemix-17-3.inprogress", "partial");
    write_file(root + "/d/f", "F");
  };
  const EngineCase cases[] = {
      {"an empty list ends at once", [](const std::string&) {}, JobKind::Copy, {}, nullptr,
       [](const std::string&, const JobProgress& last) {
         // The last event is also the first one: with no items, only the initial event is sent.
         EXPECT_EQ(last.done, 0u);
         EXPECT_EQ(last.total, 0u);
       }},
      {"a copy onto an existing file without overwrite changes nothing and counts as done",
       both(file("a", "new"), file("b", "old")), JobKind::Copy, {{"$/a", "$/b", false}}, nullptr,
       [](const std::string& root, const JobProgress& last) {
         EXPECT_EQ(read_file(root + "/b"), "old");
         // The item counts as done although no file was written; the two counters measure
         // different things.
         EXPECT_EQ(last.done, 1u);
         EXPECT_EQ(last.files_done, 0u);
       }},
      {"a move onto an existing file without overwrite fails and keeps its source",
       both(file("a", "new"), file("b", "old")), JobKind::Move, {{"$/a", "$/b", false}},
       "$/a: Verschieben abgebrochen, weil nicht alle Einträge kopiert wurden; die Quelle wurde "
       "nicht gelöscht",
       [](const std::string& root, const JobProgress&) {
         // The same skip that a copy accepts has to stop a move: deleting the source would lose
         // the only copy of "new".
         EXPECT_EQ(read_file(root + "/a"), "new");
         EXPECT_EQ(read_file(root + "/b"), "old");
       }},
      {"a file copied onto itself with overwrite stays as it was", file("a", "keep"), JobKind::Copy,
       {{"$/a", "$/./a", true}}, nullptr,
       [](const std::string& root, const JobProgress& last) {
         EXPECT_EQ(read_file(root + "/a"), "keep");
         // Also shows that no temporary file was made and left beside it.
         EXPECT_EQ(names_in(root), std::vector<std::string>{"a"});
         EXPECT_EQ(last.done, 1u);
       }},
      {"a file moved onto itself with overwrite is not deleted", file("a", "keep"), JobKind::Move,
       {{"$/a", "$/a", true}}, nullptr,
       [](const std::string& root, const JobProgress&) { EXPECT_EQ(read_file(root + "/a"), "keep"); }},
      {"a link moved onto itself with overwrite stays a link",
       [](const std::string& root) { fs::create_symlink("elsewhere", root + "/l"); }, JobKind::Move,
       {{"$/l", "$/l", true}}, nullptr,
       [](const std::string& root, const JobProgress&) { EXPECT_EQ(link_text(root + "/l"), "elsewhere"); }},
      {"a folder copied into itself fails before anything is written, later items untouched",
       both(file("a", "A"), [](const std::string& root) { fs::create_directory(root + "/d"); }),
       JobKind::Copy, {{"$/d", "$/d/sub", false}, {"$/a", "$/b", false}},
       "$/d: Ziel $/d/sub liegt innerhalb der Quelle",
       [](const std::string& root, const JobProgress&) {
         EXPECT_FALSE(exists_entry(root + "/d/sub"));
         // The second item could have been copied without trouble; it is missing because the first
         // failure ends the run.
         EXPECT_FALSE(exists_entry(root + "/b"));
       }},
      {"the undo folder and temporary files are left out of a copy", undo_and_temporary,
       JobKind::Copy, {{"$/d", "$/c", false}}, nullptr,
       [](const std::string& root, const JobProgress&) {
         EXPECT_EQ(names_in(root + "/c"), std::vector<std::string>{"f"});
       }},
      {"a move that leaves them out keeps its source", both(undo_and_temporary, [](const std::string& root) {
         fs::create_directory(root + "/c");  // an existing folder: merged by copying, not renamed
       }),
       JobKind::Move, {{"$/d", "$/c", false}},
       "$/d: Verschieben abgebrochen, weil nicht alle Einträge kopiert wurden; die Quelle wurde "
       "nicht gelöscht",
       [](const std::string& root, const JobProgress&) {
         // The skipped entry is still there, and so is f, which was copied: a move that is
         // incomplete removes nothing from its source, not even the parts that arrived.
         EXPECT_EQ(read_file(root + "/d/.TandemixUndo/staged/x"), "x");
         EXPECT_EQ(read_file(root + "/d/f"), "F");
       }},
      {"a pipe in a copied folder is skipped; a relative link is recreated with its text",
       [](const std::string& root) {
         fs::create_directory(root + "/d");
         // Opening a pipe for reading normally waits for a writer, so treating it as a file would
         // hang the copy.
         ASSERT_EQ(mkfifo((root + "/d/pipe").c_str(), 0600), 0);
         write_file(root + "/d/f", "F");
         fs::create_symlink("f", root + "/d/rel");
         fs::create_symlink("../nowhere", root + "/d/dangling");
       },
       JobKind::Copy, {{"$/d", "$/c", false}}, nullptr,
       [](const std::string& root, const JobProgress& last) {
         EXPECT_EQ(names_in(root + "/c"), (std::vector<std::string>{"dangling", "f", "rel"}));
         EXPECT_EQ(link_text(root + "/c/rel"), "f");
         // The link's text is copied without a look at its target, so a link pointing nowhere
         // arrives as well.
         EXPECT_EQ(link_text(root + "/c/dangling"), "../nowhere");
         // The file and the two links make three; the skipped pipe is not counted.
         EXPECT_EQ(last.files_done, 3u);
       }},
      {"a link that cannot be made for a missing folder names the destination",
       [](const std::string& root) { fs::create_symlink("x", root + "/l"); }, JobKind::Copy,
       {{"$/l", "$/missing/l", false}}, "$/missing/l: No such file or directory (os error 2)", nullptr},
      {"a copy whose source does not exist fails with the not-found text", [](const std::string&) {},
       JobKind::Copy, {{"$/gone", "$/c", false}}, "$/gone: No such file or directory (os error 2)",
       [](const std::string& root, const JobProgress& last) {
         EXPECT_FALSE(exists_entry(root + "/c"));
         EXPECT_EQ(last.done, 0u);
       }},
      {"so does a move, and the items before it stay done",
       [](const std::string& root) { write_file(root + "/a", "A"); }, JobKind::Move,
       {{"$/a", "$/b", false}, {"$/gone", "$/c", false}}, "$/gone: No such file or directory (os error 2)",
       [](const std::string& root, const JobProgress&) {
         // Nothing is rolled back: the first move stands although the run ends with an error.
         EXPECT_EQ(read_file(root + "/b"), "A");
         EXPECT_FALSE(exists_entry(root + "/c"));
       }},
  };
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.fact);
    testing::ScratchDir case_root;
    copy_test::RecordingSink events;
    c.prepare(case_root.path());
    std::vector<JobItem> items;
    for (const JobItem& item : c.items) {
      // Puts the real folder in for "$" in both paths; a text without "$" passes through
      // unchanged.
      items.push_back({at(case_root.path(), item.src), at(case_root.path(), item.dst), item.overwrite});
    }
    const auto error = run_copy_job(CopyJob{"job-e", c.kind, items, std::nullopt}, cancel_, events.sink(), routes_);
    // Putting "none" on both sides for success lets one comparison cover both outcomes and print
    // the text when they differ.
    EXPECT_EQ(error.value_or("none"), c.error ? at(case_root.path(), c.error) : "none");
    // Has to stop the test here, since front() and back() need at least one event.
    ASSERT_FALSE(events.events().empty());
    const JobProgress first = events.events().front();
    EXPECT_EQ(first.done, 0u);
    EXPECT_EQ(first.total, items.size());
    EXPECT_EQ(first.current, "");
    // Runs after the job, with the final event, so a check can look at both the files and the
    // counters.
    if (c.check) c.check(case_root.path(), events.events().back());
  }
}

// An entry the folder walk listed but that is gone when its turn comes was not the user's
// choice to fail on: it is left out, and a move keeps its source for it.
TEST_F(RunCopyJobTest, AnEntryThatVanishesDuringTheWalkIsSkipped) {
  for (const JobKind kind : {JobKind::Copy, JobKind::Move}) {
    SCOPED_TRACE(kind == JobKind::Copy ? "copy" : "move");
    // Both rounds use the same names, so what the copy left has to be gone before the move starts.
    fs::remove_all(root_ + "/d");
    fs::remove_all(root_ + "/c");
    fs::create_directories(root_ + "/d");
    fs::create_directories(root_ + "/c");  // a move merges into it by copying
    write_file(root_ + "/d/a", "A");
    write_file(root_ + "/d/b", "B");
    FileCalls calls = system_file_calls();
    const std::string folder = root_ + "/d/";
    // Opening either file removes the other one, whichever the walk reaches first.
    calls.open = [folder, open = calls.open](const char* path, int flags, mode_t mode) {
      // The whole path is compared, so opening files in the target does not trigger it. The other
      // file is removed before the real open, while the walk still has its name on the list.
      if (std::string(path) == folder + "a") unlink((folder + "b").c_str());
      if (std::string(path) == folder + "b") unlink((folder + "a").c_str());
      return open(path, flags, mode);
    };
    ScopedFileCalls vanishing(calls);
    const auto error = run(kind, {{root_ + "/d", root_ + "/c", false}});
    // Whichever file came first was copied, and the other one no longer existed.
    EXPECT_EQ(names_in(root_ + "/c").size(), 1u);
    if (kind == JobKind::Copy) {
      EXPECT_EQ(error, std::nullopt);
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(error->find("Verschieben abgebrochen"), std::string::npos) << *error;
      // The one file left is the one that was copied. The other was removed by the replaced open,
      // so the move itself deleted nothing.
      EXPECT_EQ(names_in(root_ + "/d").size(), 1u);
    }
  }
}

TEST_F(RunCopyJobTest, AMoveOnOneFileSystemIsOneRename) {
  fs::create_directories(root_ + "/d/sub");
  write_file(root_ + "/d/sub/f", "F");
  const ino_t inode = inode_of(root_ + "/d");
  // The folders "new/parent" do not exist yet; they have to be made first, or the rename would
  // fail and a copy would follow.
  EXPECT_EQ(run(JobKind::Move, {{root_ + "/d", root_ + "/new/parent/d", false}}), std::nullopt);
  EXPECT_EQ(inode_of(root_ + "/new/parent/d"), inode);
  EXPECT_FALSE(exists_entry(root_ + "/d"));
  EXPECT_EQ(last_event().done, 1u);
  // A rename carries the whole tree over at once, so no single file is counted although one lies
  // inside.
  EXPECT_EQ(last_event().files_done, 0u);
}

// The item event names the item as the page sent it.
TEST_F(RunCopyJobTest, ItemEventsCarryTheSourceAsSent) {
  // "~" then leads to the scratch folder and not to the real home of whoever runs the test.
  testing::ScopedEnv home("HOME", root_);
  write_file(root_ + "/a", "A");
  EXPECT_EQ(run(JobKind::Copy, {{"~/a", "~/b", false}}), std::nullopt);
  EXPECT_EQ(read_file(root_ + "/b"), "A");
  EXPECT_EQ(last_event().current, "~/a");
  EXPECT_EQ(last_event().done, 1u);
  EXPECT_EQ(last_event().files_done, 1u);
}

TEST_F(RunCopyJobTest, ALinkThatCannotBeMadeIsReplacedByWhatItPointsTo) {
  FileCalls calls = system_file_calls();
  calls.symlink = [](const char*, const char*) {
    errno = EPERM;  // what this system answers on a file system without links
    return -1;
  };
  // Only the program's own calls are replaced. The links below are made through std::filesystem,
  // which does not use them and still works.
  ScopedFileCalls no_links(calls);
  fs::create_directories(root_ + "/d/sub");
  write_file(root_ + "/d/f", "F");
  write_file(root_ + "/d/sub/g", "G");
  fs::create_symlink("f", root_ + "/d/to-file");
  fs::create_symlink("sub", root_ + "/d/to-folder");
  fs::create_symlink("nowhere", root_ + "/d/dangling");
  EXPECT_EQ(run(JobKind::Copy, {{root_ + "/d", root_ + "/c", false}}), std::nullopt);
  // The dangling link is missing: there is nothing to put in its place, and the copy still
  // succeeds without it.
  EXPECT_EQ(names_in(root_ + "/c"), (std::vector<std::string>{"f", "sub", "to-file", "to-folder"}));
  EXPECT_EQ(read_file(root_ + "/c/to-file"), "F");
  EXPECT_EQ(read_file(root_ + "/c/to-folder/g"), "G");
  EXPECT_FALSE(fs::is_symlink(root_ + "/c/to-file"));

  // A folder that holds a link to itself, and a chain of links longer than the limit.
  const std::string loop_text = "Symlink-Schleife oder zu tiefe Verschachtelung beim Dereferenzieren";
  fs::create_directory(root_ + "/loop");
  // Followed as a folder, the link leads back to the folder that holds it, so copying its content
  // would never end without a limit.
  fs::create_symlink(".", root_ + "/loop/self");
  EXPECT_EQ(run(JobKind::Copy, {{root_ + "/loop", root_ + "/loop-copy", false}}),
            root_ + "/loop: " + root_ + "/loop/self: " + loop_text);
  write_file(root_ + "/end", "E");
  std::string next = "end";
  // Each link points to the one before it: chain-0 to the file, chain-64 to chain-63. After the
  // loop next is chain-64, so reaching the file takes 65 steps.
  for (int i = 0; i < 65; ++i) {
    const std::string name = "chain-" + std::to_string(i);
    fs::create_symlink(next, root_ + "/" + name);
    next = name;
  }
  EXPECT_EQ(run(JobKind::Copy, {{root_ + "/" + next, root_ + "/chain-copy", false}}),
            root_ + "/" + next + ": " + loop_text);
}

TEST_F(RunCopyJobTest, AnErrorDeepInATreeNamesEveryLevel) {
  fs::create_directories(root_ + "/d/b/c");
  write_file(root_ + "/d/b/c/f", "F");
  // The ending includes the source folder "/d", so opens below the destination "/c" do not match
  // it.
  ScopedFileCalls failing(calls_failing_open("/d/b/c/f", EIO));
  const std::string d = root_ + "/d";
  // Each folder on the way puts its own path in front, so the text reads from the item down to the
  // file that failed.
  EXPECT_EQ(run(JobKind::Copy, {{d, root_ + "/c", false}}),
            d + ": " + d + "/b: " + d + "/b/c: " + d + "/b/c/f: Input/output error (os error 5)");
}

// Without overwrite an existing destination is left alone whatever the source's state.
TEST_F(RunCopyJobTest, AnExistingDestinationIsSkippedEvenWhenTheSourceCannotBeRead) {
  fs::create_directories(root_ + "/d");
  fs::create_directories(root_ + "/c");
  write_file(root_ + "/d/f", "new");
  write_file(root_ + "/c/f", "old");
  write_file(root_ + "/d/g", "G");
  // Opening this source would fail the run, so success shows that the existing destination was
  // noticed before the source was opened.
  ScopedFileCalls unreadable(calls_failing_open("/d/f", EACCES));
  EXPECT_EQ(run(JobKind::Copy, {{root_ + "/d", root_ + "/c", false}}), std::nullopt);
  EXPECT_EQ(read_file(root_ + "/c/f"), "old");
  EXPECT_EQ(read_file(root_ + "/c/g"), "G");
  // Only g was copied; the skipped f does not count.
  EXPECT_EQ(last_event().files_done, 1u);
}

// An EINTR that outlasts the retries is a failed item, not a cancelled one that is dropped.
TEST_F(RunCopyJobTest, AnEndlessEintrFailsTheRun) {
  write_file(root_ + "/a", "A");
  write_file(root_ + "/b", "B");
  FileCalls calls = system_file_calls();
  // Fails each time, so no number of retries can get past it.
  calls.copy_file_range = [](int, int, size_t) -> ssize_t {
    errno = EINTR;
    return -1;
  };
  // Waiting between attempts is cut out, so the test does not have to sit through the pauses.
  calls.sleep = [](std::chrono::milliseconds) {};
  ScopedFileCalls interrupted(calls);
  EXPECT_EQ(run(JobKind::Copy, {{root_ + "/a", root_ + "/a2", false}, {root_ + "/b", root_ + "/b2", false}}),
            root_ + "/a: Interrupted system call (os error 4)");
  // No half-written file stays under the final name, and the second item was never started.
  EXPECT_FALSE(exists_entry(root_ + "/a2"));
  EXPECT_FALSE(exists_entry(root_ + "/b2"));
}

TEST_F(RunCopyJobTest, CancelMidFileAbandonsTheItemAndKeepsAMovesSource) {
  fs::create_directory(root_ + "/d");
  // 1 << 20 is 1,048,576 bytes, far more than the 4096 given for the hold below, so most of the
  // file is still to be copied when the cancel comes.
  write_file(root_ + "/d/big", std::string(1 << 20, 'b'));
  fs::create_directory(root_ + "/target");  // exists: the move copies instead of renaming
  copy_test::Hold hold;
  ScopedFileCalls held(copy_test::calls_held_after(hold, 4096));
  // A text the run cannot produce, so the empty answer checked later proves that the run returned.
  std::optional<std::string> error = "not run";
  // Needs a thread of its own, because the copy stands still inside a file call until it is
  // released.
  std::thread runner([&] { error = run(JobKind::Move, {{root_ + "/d", root_ + "/target", false},
                                                        {root_ + "/d/big", root_ + "/later", false}}); });
  ASSERT_TRUE(hold.wait_arrived());
  // Set before the release; the other way round, the copy could finish before it sees the flag.
  cancel_.cancel();
  hold.release();
  // The error and the events are read only after the thread has ended, so nothing is written to
  // them meanwhile.
  runner.join();
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(read_file(root_ + "/d/big"), std::string(1 << 20, 'b'));
  EXPECT_TRUE(names_in(root_ + "/target").empty()) << "no partial file";
  // The flag is checked before each item, so the second one is not begun.
  EXPECT_FALSE(exists_entry(root_ + "/later"));
  EXPECT_EQ(last_event().done, 0u);
}

TEST_F(RunCopyJobTest, AMoveToAnotherFileSystemCopiesAndRemoves) {
  // The mount below is then visible only to the run inside that namespace and does not touch the
  // system's own mounts.
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  fs::create_directory(root_ + "/other");
  // A tmpfs is a file system of its own, and a rename cannot cross into it, so the move has to
  // copy.
  ASSERT_EQ(mount("tmpfs", (root_ + "/other").c_str(), "tmpfs", 0, "size=16m"), 0) << errno;
  fs::create_directories(root_ + "/d/sub");
  write_file(root_ + "/d/sub/f", "F");
  fs::create_symlink("sub/f", root_ + "/d/l");
  EXPECT_EQ(run(JobKind::Move, {{root_ + "/d", root_ + "/other/d", false}}), std::nullopt);
  EXPECT_FALSE(exists_entry(root_ + "/d"));
  EXPECT_EQ(read_file(root_ + "/other/d/sub/f"), "F");
  EXPECT_EQ(link_text(root_ + "/other/d/l"), "sub/f");
  EXPECT_EQ(last_event().done, 1u);
  // The file and the link were copied one by one, unlike the move by rename, which counts none.
  EXPECT_EQ(last_event().files_done, 2u);
  // Detaches the mount even if something still uses it, so that the scratch folder can be removed
  // afterwards.
  umount2((root_ + "/other").c_str(), MNT_DETACH);
}

TEST_F(RunCopyJobTest, AnUnreadableFileFailsWithTheSystemsText) {
  // The test body runs in two processes. The privileged one builds the folders below and asks; the
  // unprivileged one takes this branch, does the copy and sends back the text.
  if (test_support::running_unprivileged()) {
    const std::string root = test_support::unprivileged_fixture();
    const auto error = run(JobKind::Copy, {{root + "/src", root + "/out/src", false}});
    test_support::answer_from_unprivileged(error.value_or("none"));
    return;
  }
  // Only root can hand a folder to another user and switch to that user. Root itself would not do
  // for the copy, since it normally reads a file whatever its mode says.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  // The other user has to be able to pass through the scratch folder; without this the copy would
  // fail earlier, on the way to the file.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  fs::create_directory(root_ + "/src");
  write_file(root_ + "/src/secret", "S");
  // Readable by its owner alone, while the folder around it can still be listed, so the walk finds
  // the file and fails on opening it.
  ASSERT_EQ(chmod((root_ + "/src/secret").c_str(), 0600), 0);
  fs::create_directory(root_ + "/out");
  // The destination belongs to the unprivileged user, so writing works and reading the source is
  // the only step that can be refused.
  ASSERT_EQ(chown((root_ + "/out").c_str(), test_support::kUnprivilegedId, test_support::kUnprivilegedId), 0);
  const auto seen = test_support::ask_unprivileged(root_);
  if (!seen) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  EXPECT_EQ(*seen, root_ + "/src: " + root_ + "/src/secret: Permission denied (os error 13)");
  // No empty or partial file is left where the unreadable one would have gone.
  EXPECT_FALSE(exists_entry(root_ + "/out/src/secret"));
}

}  // namespace
}  // namespace tandemix
