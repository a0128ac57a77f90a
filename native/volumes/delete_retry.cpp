/*
 * Removes one entry by descriptor and name, trying again while the answer is busy or not empty.
 * Both retry functions share one removal step and one wait rule; they differ in how soon a cancel
 * is noticed and in whether the caller gets the bare errno or a finished text. The tree removal
 * relies on the bare errno to recognise a folder or a busy entry.
 */
#include "volumes/delete_retry.h"

#include <cerrno>
#include <chrono>

#include "core/error_text.h"

namespace tandemix::volumes {
namespace {

constexpr int kAttempts = 5;
constexpr auto kStep = std::chrono::milliseconds(50);
constexpr auto kFirstWait = std::chrono::milliseconds(150);
constexpr auto kLongestWait = std::chrono::milliseconds(1200);

bool busy_errno(int err) { return err == EBUSY || err == ENOTEMPTY; }

bool is_missing(int err) { return err == ENOENT; }

// 0 on success or when nothing is there; otherwise the errno of the removal.
int remove_once(const DeleteEntryRef& entry, bool as_folder, const DeleteCalls& calls) {
  if (calls.remove_at(entry.dirfd, entry.name.c_str(), as_folder) == 0) return 0;
  const int err = errno;
  return is_missing(err) ? 0 : err;
}

// Doubles from 150 ms: attempt 2 waits 150 * 1, attempt 5 waits 150 * 8 = 1200. next_attempt must
// be at least 2, or the shift count is negative.
std::chrono::milliseconds wait_before(int next_attempt) {
  auto wait = kFirstWait * (1 << (next_attempt - 2));
  return wait > kLongestWait ? kLongestWait : wait;
}

}  // namespace

bool is_busy_error(const IoError& error) { return busy_errno(error.code); }

Status delete_entry_with_retry(const DeleteEntryRef& entry, bool as_folder, const CancelFlag& cancel,
                               const DeleteCalls& calls) {
  for (int attempt = 1;; ++attempt) {
    if (cancel.is_cancelled()) return delete_cancelled_error();
    const int err = remove_once(entry, as_folder, calls);
    if (err == 0) return ok_status();
    if (!busy_errno(err) || attempt == kAttempts) {
      const IoError failure = IoError::from_errno(err);
      return IoError::own(failure.kind, path_error_text(entry.path, failure), entry.path);
    }
    // 150 ms become 3 steps and 1200 ms become 24, so a cancel is noticed after about one step.
    const int steps = static_cast<int>(wait_before(attempt + 1) / kStep);
    for (int step = 0; step < steps; ++step) {
      if (cancel.is_cancelled()) return delete_cancelled_error();
      calls.sleep(kStep);
    }
  }
}

Status remove_with_backoff(const DeleteEntryRef& entry, bool as_folder, const CancelFlag& cancel,
                           const DeleteCalls& calls) {
  for (int attempt = 1;; ++attempt) {
    const int err = remove_once(entry, as_folder, calls);
    if (err == 0) return ok_status();
    if (!busy_errno(err) || attempt == kAttempts) return IoError::from_errno(err, entry.path);
    // Checked after a failed try, so one removal is made even when the flag was already set.
    if (cancel.is_cancelled()) return delete_cancelled_error();
    calls.sleep(wait_before(attempt + 1));
  }
}

}  // namespace tandemix::volumes
