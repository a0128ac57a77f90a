#pragma once
// The cancel request of the comparison running on this thread. Comparisons run one per worker
// thread, so the flag lives in a thread-local slot rather than in every call's arguments.

#include <optional>
#include <string_view>

#include "core/cancel_flag.h"
#include "platform/io_error.h"

namespace tandemix {

// The text of a cancelled comparison; the page recognises it and ignores the answer.
inline constexpr std::string_view kSyncCancelledText = "Synchronisationsvorschau abgebrochen";

// Holds the flag in this thread's slot while it lives, and puts back what the slot held before
// (normally nothing), also when the comparison throws. Make it on the thread that compares.
class SyncCancelSlot {
 public:
  explicit SyncCancelSlot(CancelFlag flag);
  ~SyncCancelSlot();
  SyncCancelSlot(const SyncCancelSlot&) = delete;
  SyncCancelSlot& operator=(const SyncCancelSlot&) = delete;

 private:
  std::optional<CancelFlag> previous_;
};

// The flag in this thread's slot, for a helper thread of the same comparison to take over.
std::optional<CancelFlag> current_sync_cancel();

// Fails (interrupted, "Synchronisationsvorschau abgebrochen") when this thread's slot holds a
// flag that is set; an empty slot never cancels.
Status check_sync_cancel();

}  // namespace tandemix
