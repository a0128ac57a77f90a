#pragma once
// The file-system reads of a comparison: whole folders and entry metadata, retried a few times
// when a network file system reports a passing fault.

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/folder_reader.h"
#include "platform/io_error.h"

namespace tandemix {

// Every entry of the folder (links followed to it) in the order the system gives, without "."
// and "..". Before each try the comparison's cancel request is checked (interrupted,
// "Synchronisationsvorschau abgebrochen"); a transient network error is tried again after
// 300, 600 and 900 ms; a fourth failure or any other error is returned.
Result<std::vector<FolderEntry>> read_dir_retrying(const std::string& folder);

// The entries as above, one try, with no cancel check.
Result<std::vector<FolderEntry>> read_dir_once(const std::string& folder);

// The path's own metadata (a final link not followed), with the same retries; not found is
// returned at once, and there is no cancel check.
Result<struct stat> lstat_retrying(const std::string& path);

// The path's own metadata, one try.
Result<struct stat> lstat_once(const std::string& path);

// Tests only: the system calls behind the reads above, and the wait between tries.
struct CompareReadCalls {
  int (*open_dir)(const char* path);               // a descriptor of the folder, or -1 with errno
  int (*lstat)(const char* path, struct stat* out);  // 0, or -1 with errno
  void (*sleep)(std::chrono::milliseconds wait);
};

// Tests only: the system's own calls, for a replacement to fall back on.
const CompareReadCalls& system_compare_read_calls();

// Tests only: replaces the calls for the whole process while in scope (not nestable).
class ScopedCompareReadCalls {
 public:
  explicit ScopedCompareReadCalls(const CompareReadCalls& calls);
  ~ScopedCompareReadCalls();
  ScopedCompareReadCalls(const ScopedCompareReadCalls&) = delete;
  ScopedCompareReadCalls& operator=(const ScopedCompareReadCalls&) = delete;

 private:
  CompareReadCalls calls_;
};

}  // namespace tandemix
