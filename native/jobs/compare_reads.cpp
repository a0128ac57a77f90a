/*
 * Reads folders and entry metadata through a replaceable table of system calls, so that tests can
 * inject faults and record the waits. The retrying reads repeat the single-try ones while the
 * error is a transient network error and a wait is left. The table in use is one process-wide
 * pointer, which the scoped replacement sets and resets.
 */
#include "jobs/compare_reads.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "core/path_text.h"
#include "jobs/sync_cancel.h"
#include "platform/errno_names.h"

namespace tandemix {
namespace {

int system_open_dir(const char* path) { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
void system_sleep(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

constexpr CompareReadCalls kSystemCalls{system_open_dir, ::lstat, system_sleep};
std::atomic<const CompareReadCalls*> g_calls{&kSystemCalls};

// The waits before the first, second and third retry.
constexpr std::chrono::milliseconds kRetryWaits[] = {std::chrono::milliseconds(300), std::chrono::milliseconds(600),
                                                     std::chrono::milliseconds(900)};

Result<std::vector<FolderEntry>> read_dir_with(const std::string& folder, const CompareReadCalls& calls) {
  // c_str() would end at the NUL and a different folder would be opened.
  if (has_nul_byte(folder)) return nul_byte_error();
  // A failed open hands on -1 and reports through errno, so nothing that may change errno belongs
  // between the two calls.
  return read_folder_fd(calls.open_dir(folder.c_str()), folder);
}

}  // namespace

Result<std::vector<FolderEntry>> read_dir_retrying(const std::string& folder) {
  const CompareReadCalls& calls = *g_calls.load();
  for (size_t retry = 0;; ++retry) {
    if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled.error();
    auto entries = read_dir_with(folder, calls);
    // `retry` counts the waits already used: at 3 the fourth try has been made and its result is
    // final, which also keeps the index below in range.
    if (entries || retry == std::size(kRetryWaits) || !is_transient_network_error(entries.error())) return entries;
    calls.sleep(kRetryWaits[retry]);
  }
}

Result<std::vector<FolderEntry>> read_dir_once(const std::string& folder) {
  return read_dir_with(folder, *g_calls.load());
}

Result<struct stat> lstat_once(const std::string& path) {
  if (has_nul_byte(path)) return nul_byte_error();
  struct stat meta {};
  if (g_calls.load()->lstat(path.c_str(), &meta) != 0) return IoError::from_errno(errno, path);
  return meta;
}

Result<struct stat> lstat_retrying(const std::string& path) {
  for (size_t retry = 0;; ++retry) {
    auto meta = lstat_once(path);
    if (meta || retry == std::size(kRetryWaits) || !is_transient_network_error(meta.error())) return meta;
    g_calls.load()->sleep(kRetryWaits[retry]);
  }
}

const CompareReadCalls& system_compare_read_calls() { return kSystemCalls; }

ScopedCompareReadCalls::ScopedCompareReadCalls(const CompareReadCalls& calls) : calls_(calls) {
  // Points at the member copy, so the constructor's argument may be a temporary; reads on other
  // threads must have ended before this object goes.
  g_calls.store(&calls_);
}

ScopedCompareReadCalls::~ScopedCompareReadCalls() { g_calls.store(&kSystemCalls); }

}  // namespace tandemix
