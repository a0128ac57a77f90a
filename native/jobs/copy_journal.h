#pragma once
// The journal of running copy jobs, which lets a later start find what a killed run left
// behind. One entry per job in the program's data folder: the process (pid, start time, boot)
// and the destination roots, written whole under a temporary name and renamed, removed when
// the job ends. Entries of several jobs and several processes never share a file.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tandemix {

// <data folder>/CopyJournal; none when there is no data folder.
std::optional<std::string> copy_journal_folder();

// One job's entry for as long as the object lives. Without a folder, or when the entry cannot
// be written, the job runs unrecorded: its copies stay as safe, only a later sweep misses them.
class CopyJournalEntry {
 public:
  CopyJournalEntry(const std::optional<std::string>& folder, const std::vector<std::string>& roots);
  ~CopyJournalEntry();
  CopyJournalEntry(const CopyJournalEntry&) = delete;
  CopyJournalEntry& operator=(const CopyJournalEntry&) = delete;

  // The entry's file; empty when none was written.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct JournalSweep {
  std::size_t entries_removed = 0;  // entries of processes that are gone
  std::size_t files_removed = 0;    // their temporary files
  bool cut_short = false;           // the visit limit was reached
};

// For each entry whose process is gone: removes the regular files that carry one of the
// program's temporary names with that process's id (internal_temp_pid) and that existed before
// the sweep began, in each root's folder and, for a root that is a folder, everywhere below it
// on the same file system (links are never followed); then the entry. Nothing else is touched.
// Unreadable entries of processes that are gone are removed. At most `max_visits` folder
// entries are looked at in all; the entries not swept then stay for the next start.
JournalSweep sweep_copy_journal(const std::string& folder, std::size_t max_visits = 2'000'000);

// Start-up: sweep_copy_journal of copy_journal_folder() on a thread of its own.
void start_copy_journal_sweep();

}  // namespace tandemix
