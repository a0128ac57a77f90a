/*
 * Drives the copy journal with real files, threads and child processes below a scratch folder.
 * Entries arise in three ways: as CopyJournalEntry objects of the running test, in a forked child
 * that ends without destroying its entry, and as bytes written by hand for an identity that must
 * not match a running process. The tests then run sweep_copy_journal and compare its counts with
 * what is left on disk in the journal and in the destination folder.
 */
#include "jobs/copy_journal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jobs/copy_test_util.h"
#include "platform/process_identity.h"
#include "platform/replace_file.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::read_file;
using copy_test::write_file;

// For pid 42, name "a" and n 1 this gives ".a.tandemix-42-1.inprogress". The sweep finds the owner
// by the pid in the name, so this form has to stay in step with the names it recognises; n keeps
// several files of one process apart.
std::string temp_of(pid_t pid, const std::string& name = "x", int n = 0) {
  return "." + name + ".tandemix-" + std::to_string(pid) + "-" + std::to_string(n) + ".inprogress";
}

// A missing folder counts as empty, since directory_iterator would throw on it. An empty result
// therefore doesn't prove that the folder exists.
std::set<std::string> entries_in(const std::string& folder) {
  std::set<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename());
  return out;
}

class CopyJournalTest : public ::testing::Test {
 protected:
  // The entry a process left when it was killed: recorded in a child that then ends at once.
  pid_t entry_of_dead_process(const std::vector<std::string>& roots) {
    // The entry has to be constructed in the child, because it records the identity of the process
    // that creates it.
    const pid_t child = fork();
    if (child == 0) {
      new CopyJournalEntry(journal_, roots);  // never destroyed, as in a killed run
      // Ends the child without static destructors or exit handlers and without flushing buffers
      // inherited from the test process. Returning instead would run the rest of the test a second
      // time.
      _exit(0);
    }
    int status = 0;
    // Reaps the child before its pid is handed out; until then it would remain in the process
    // table as a zombie.
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return child;
  }

  // An entry as it is stored, for a process identity no running process has.
  void write_entry(const std::string& file, const ProcessIdentity& process, const std::vector<std::string>& roots) {
    // The text has 23 characters; the explicit length of 24 takes in the terminating null byte, so
    // the header ends like every field after it.
    std::string bytes("tandemix-copy-journal-1", 24);
    // The order is part of the stored form: pid, start time, boot, number of roots, then the roots
    // themselves, each closed by a null byte.
    for (const std::string& field : {std::to_string(process.pid), std::to_string(process.start_ticks),
                                     process.boot_id, std::to_string(roots.size())}) {
      bytes += field + '\0';
    }
    for (const std::string& root : roots) bytes += root + '\0';
    fs::create_directories(journal_);
    ASSERT_TRUE(replace_file_contents(journal_ + "/" + file, bytes).ok());
  }

  // Declared first because the two paths below are initialised from it. Neither folder is created
  // here, so a test makes out_ before it writes into it.
  testing::ScratchDir scratch_;
  const std::string journal_ = scratch_ / "journal";
  const std::string out_ = scratch_ / "out";
};

TEST_F(CopyJournalTest, EachJobHasItsOwnEntryForAsLongAsItRuns) {
  {
    std::vector<std::unique_ptr<CopyJournalEntry>> entries;
    std::mutex lock;
    std::vector<std::thread> jobs;
    for (int i = 0; i < 8; ++i) {
      jobs.emplace_back([&] {
        auto entry = std::make_unique<CopyJournalEntry>(journal_, std::vector<std::string>{out_});
        // Taken only after the entry is constructed, so the eight constructors can overlap and
        // compete for file names; the lock guards just the vector.
        const std::lock_guard<std::mutex> held(lock);
        entries.push_back(std::move(entry));
      });
    }
    for (std::thread& job : jobs) job.join();
    std::set<std::string> paths;
    for (const auto& entry : entries) paths.insert(entry->path());
    EXPECT_EQ(paths.size(), 8u);
    EXPECT_EQ(entries_in(journal_).size(), 8u) << "no temporary file left beside them";
    // Running jobs of this process are never swept.
    fs::create_directories(out_);
    // Carries this process's pid and lies in a recorded root, so only the fact that the process
    // still runs keeps it from being removed.
    write_file(out_ + "/" + temp_of(getpid()), "live");
    EXPECT_EQ(sweep_copy_journal(journal_).entries_removed, 0u);
    EXPECT_EQ(read_file(out_ + "/" + temp_of(getpid())), "live");
  }
  // The end of the block destroyed the eight entries, and each took its file with it.
  EXPECT_TRUE(entries_in(journal_).empty());
  const CopyJournalEntry without_folder(std::nullopt, {out_});
  EXPECT_EQ(without_folder.path(), "");
}

TEST_F(CopyJournalTest, TheSweepTakesOnlyTheDeadProcesssTemporaryFilesBelowItsRoots) {
  fs::create_directories(out_ + "/tree/sub");
  fs::create_directories(out_ + "/beside");
  fs::create_directories(scratch_ / "elsewhere");
  // One root is a folder, searched to any depth. The other names a file that is never created, so
  // only its parent folder out_ is looked at, not the folders below it.
  const pid_t dead = entry_of_dead_process({out_ + "/tree", out_ + "/file.txt"});
  const std::vector<std::string> gone = {
      out_ + "/tree/sub/" + temp_of(dead, "a", 1),
      out_ + "/tree/" + temp_of(dead, std::string(200, 'n'), 2),  // a shortened sibling
      out_ + "/" + temp_of(dead, "file.txt", 3),                  // beside a root
      out_ + "/" + "x.tandemix-sftp-" + std::to_string(dead) + "-4.inprogress",
  };
  // Each path misses one condition: its place, the pid of a dead process, any pid at all, the
  // counter after the pid, or a way to it without following a link.
  const std::vector<std::string> kept = {
      out_ + "/beside/" + temp_of(dead, "b", 5),  // not below a root
      out_ + "/tree/" + temp_of(getpid(), "c", 6),
      out_ + "/tree/report.inprogress",
      out_ + "/tree/.report.tandemix-" + std::to_string(dead) + ".inprogress",
      scratch_ / ("elsewhere/" + temp_of(dead, "d", 7)),  // reached only through a link
  };
  for (const std::string& path : gone) write_file(path, "x");
  for (const std::string& path : kept) write_file(path, "keep");
  fs::create_directory(out_ + "/tree/" + temp_of(dead, "folder", 8));  // not a file
  fs::create_directory_symlink(scratch_ / "elsewhere", out_ + "/tree/link");
  fs::create_symlink("nowhere", out_ + "/tree/" + temp_of(dead, "link", 9));

  const JournalSweep swept = sweep_copy_journal(journal_);
  EXPECT_EQ(swept.entries_removed, 1u);
  EXPECT_EQ(swept.files_removed, gone.size());
  for (const std::string& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_EQ(read_file(path), "keep") << path;
  EXPECT_TRUE(fs::is_directory(out_ + "/tree/" + temp_of(dead, "folder", 8)));
  // is_symlink looks at the link itself; exists would follow it to its missing target and report
  // false even if the link had been kept.
  EXPECT_TRUE(fs::is_symlink(out_ + "/tree/" + temp_of(dead, "link", 9)));
  EXPECT_TRUE(entries_in(journal_).empty());
}

// A pid names a process only together with its start time and boot: a later process with the
// same pid (a restart in a pid namespace, say) does not keep an old entry alive. A torn entry
// goes only once no process of its pid runs.
TEST_F(CopyJournalTest, EntriesAreJudgedByTheWholeProcessIdentity) {
  fs::create_directories(out_);
  ProcessIdentity earlier = own_process_identity();
  // Same pid and boot as the running test, but another start time, which is enough to make it a
  // different process.
  earlier.start_ticks += 1;
  write_entry(std::to_string(getpid()) + "-900.entry", earlier, {out_ + "/f"});
  ProcessIdentity other_boot = own_process_identity();
  other_boot.boot_id = "another boot";
  write_entry(std::to_string(getpid()) + "-901.entry", other_boot, {out_ + "/g"});
  write_file(out_ + "/" + temp_of(getpid(), "f"), "left by the earlier process");
  // Breaks off inside the pid field, so no identity can be read from it. The pid in the file name
  // belongs to the running test, and that keeps the entry.
  write_file(journal_ + "/" + std::to_string(getpid()) + "-902.entry", std::string("tandemix-copy-journal-1\0", 24) + "12");
  const pid_t dead = entry_of_dead_process({});  // its own entry, and a torn one beside
  write_file(journal_ + "/" + std::to_string(dead) + "-torn.entry", "torn");

  const JournalSweep swept = sweep_copy_journal(journal_);
  // The four are 900, 901, the child's own entry and its torn one. The roots of 900 and 901 share
  // the parent out_, yet the single temporary file there is counted once.
  EXPECT_EQ(swept.entries_removed, 4u);
  EXPECT_EQ(swept.files_removed, 1u);
  EXPECT_FALSE(fs::exists(out_ + "/" + temp_of(getpid(), "f")));
  EXPECT_EQ(entries_in(journal_), std::set<std::string>{std::to_string(getpid()) + "-902.entry"});
}

TEST_F(CopyJournalTest, AVisitLimitLeavesTheEntryForTheNextStart) {
  fs::create_directories(out_);
  const pid_t dead = entry_of_dead_process({out_});
  for (int i = 0; i < 20; ++i) write_file(out_ + "/" + temp_of(dead, "f", i), "x");
  const JournalSweep first = sweep_copy_journal(journal_, 5);
  EXPECT_TRUE(first.cut_short);
  // With 20 files and 5 visits the root isn't searched to its end, so the entry must stay or the
  // remaining files would never be found again.
  EXPECT_EQ(first.entries_removed, 0u);
  EXPECT_EQ(entries_in(journal_).size(), 1u);
  const JournalSweep second = sweep_copy_journal(journal_);
  EXPECT_FALSE(second.cut_short);
  // How many files the first sweep removes isn't fixed; only the sum of both is.
  EXPECT_EQ(first.files_removed + second.files_removed, 20u);
  EXPECT_TRUE(entries_in(out_).empty());
  EXPECT_TRUE(entries_in(journal_).empty());
}

}  // namespace
}  // namespace tandemix
