#pragma once
// Files promised to another application through a drag, from the offer to the written file. The
// receiving application asks for each file with a write request (on a thread of its own); with a
// drop callback registered the request waits for the page's answer (resolve), else the file is
// written at once. Every entry point may be called from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/bridge_call.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {

// Tells the receiving application how its request ended: none when the file was written, else
// the error's text.
using DropCompletion = std::function<void(const std::optional<std::string>& error)>;

class PromiseDrops {
 public:
  // Registers the callback each requested file is handed to from then on (null: none).
  void set_callback(tx_drop_callback callback);

  // Offers the file at `source`; answers its drop id (1, 2, … never reused in a process).
  std::uint64_t offer(std::string source);

  // The receiver asks for the offered file `id` to be written at `destination`. With a callback
  // it is called with (id, source, destination) and the request waits for resolve(); without
  // one the file is copied into place at once and `completion` called. An id that was never
  // offered is completed at once with "unknown drop id".
  void write_request(std::uint64_t id, std::string destination, DropCompletion completion);

  // Carries out the answer for a requested file (TX_DROP_OVERWRITE, _CANCEL, _KEEP_BOTH) and
  // calls its completion: 0; TX_INVALID_ARGUMENTS "unknown drop id" when `id` is not waiting
  // (never requested, or answered already).
  Outcome resolve(std::uint64_t id, std::int32_t action);

 private:
  std::atomic<tx_drop_callback> drop_callback_{nullptr};
  std::mutex mu_;  // guards everything below
  std::uint64_t next_drop_id_ = 1;
  std::map<std::uint64_t, std::string> pending_promise_sources_;
  std::map<std::uint64_t, DropCompletion> pending_promise_handlers_;
  std::map<std::uint64_t, std::string> pending_promise_destinations_;
};

// The process's promised files, behind the tx_ functions.
PromiseDrops& promise_drops();

}  // namespace tandemix::bridge
