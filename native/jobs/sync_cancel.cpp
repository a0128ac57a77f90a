/*
 * Keeps one optional cancel flag per thread, which SyncCancelSlot swaps in and out and
 * check_sync_cancel turns into an error once it is set.
 */
#include "jobs/sync_cancel.h"

#include <string>
#include <utility>

namespace tandemix {
namespace {

thread_local std::optional<CancelFlag> t_slot;  // this thread's own; no other thread reads it

}  // namespace

SyncCancelSlot::SyncCancelSlot(CancelFlag flag) : previous_(std::exchange(t_slot, std::move(flag))) {}

// Slots on one thread must end in reverse order of their making, or a stale flag would come back.
SyncCancelSlot::~SyncCancelSlot() { t_slot = std::move(previous_); }

std::optional<CancelFlag> current_sync_cancel() { return t_slot; }

Status check_sync_cancel() {
  if (t_slot && t_slot->is_cancelled()) {
    return IoError::own(IoErrorKind::Interrupted, std::string(kSyncCancelledText));
  }
  return ok_status();
}

}  // namespace tandemix
