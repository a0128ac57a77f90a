/*
 * Keeps offered files by drop id and writes them when a receiver asks. An id gets its source from
 * offer(); write_request() adds destination and completion, then either hands the request to the
 * callback, to be finished by resolve(), or copies at once. One mutex guards the three maps, and
 * it is not held while files are copied or the callback runs.
 */
#include "bridge/promise_drops.h"

#include <glib.h>

#include <utility>

#include "bridge/drop_placement.h"

namespace tandemix::bridge {

namespace {

std::optional<std::string> error_of(const Status& status) {
  if (status.ok()) return std::nullopt;
  return status.error().text_with_path();
}

// Writes the file as the answer says; the completion's error, or none.
std::optional<std::string> carry_out(std::int32_t action, const std::string& source, const std::string& destination) {
  switch (action) {
    case TX_DROP_CANCEL:
      return std::string("Cancelled by user");
    case TX_DROP_KEEP_BOTH: {
      // A second name is picked only if the destination is taken: with "report.pdf" present the
      // copy becomes "report 2.pdf", otherwise it keeps its name.
      Result<std::string> target = keep_both_target(destination);
      if (!target) return target.error().text_with_path();
      return error_of(copy_to_free_name(source, target.value()));
    }
    case TX_DROP_OVERWRITE:
      return error_of(copy_into_place(source, destination));
    default:
      return std::string("Invalid action");
  }
}

}  // namespace

void PromiseDrops::set_callback(tx_drop_callback callback) { drop_callback_.store(callback); }

std::uint64_t PromiseDrops::offer(std::string source) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::uint64_t id = next_drop_id_++;
  pending_promise_sources_[id] = std::move(source);
  return id;
}

void PromiseDrops::write_request(std::uint64_t id, std::string destination, DropCompletion completion) {
  g_debug("[Tandemix] writePromiseToURL id=%llu", static_cast<unsigned long long>(id));
  std::string source;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto offered = pending_promise_sources_.find(id);
    if (offered == pending_promise_sources_.end()) {
      completion(std::string("unknown drop id"));
      return;
    }
    // Copied, not moved: the map entry must stay for resolve().
    source = offered->second;
    pending_promise_handlers_[id] = completion;
    pending_promise_destinations_[id] = destination;
  }
  // The request is stored and the lock released by now, so the callback may call resolve()
  // directly. The pointer is loaded once, so a change in between cannot make it null before the
  // call.
  if (tx_drop_callback callback = drop_callback_.load()) {
    callback(id, source.c_str(), destination.c_str());
    return;
  }
  completion(carry_out(TX_DROP_OVERWRITE, source, destination));
  std::lock_guard<std::mutex> lock(mu_);
  pending_promise_sources_.erase(id);
  pending_promise_handlers_.erase(id);
  pending_promise_destinations_.erase(id);
}

Outcome PromiseDrops::resolve(std::uint64_t id, std::int32_t action) {
  Outcome outcome;
  std::optional<std::string> source, destination;
  DropCompletion completion;
  {
    // All three parts are taken out under one lock, so of two answers for the same id only one
    // finds them and completes the request.
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = pending_promise_sources_.find(id); it != pending_promise_sources_.end()) {
      source = std::move(it->second);
      pending_promise_sources_.erase(it);
    }
    if (auto it = pending_promise_destinations_.find(id); it != pending_promise_destinations_.end()) {
      destination = std::move(it->second);
      pending_promise_destinations_.erase(it);
    }
    if (auto it = pending_promise_handlers_.find(id); it != pending_promise_handlers_.end()) {
      completion = std::move(it->second);
      pending_promise_handlers_.erase(it);
    }
  }
  if (!source || !destination || !completion) {
    outcome.fail(TX_INVALID_ARGUMENTS, "unknown drop id");
    return outcome;
  }
  // The copy's error goes to the receiver alone; the outcome stays OK even for "Invalid action",
  // since the id was known and is now used up.
  completion(carry_out(action, *source, *destination));
  return outcome;
}

PromiseDrops& promise_drops() {
  static auto* drops = new PromiseDrops();  // never destroyed: a receiver may ask during exit
  return *drops;
}

}  // namespace tandemix::bridge
