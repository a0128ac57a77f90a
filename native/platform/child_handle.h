#pragma once
// Children that keep running beside the caller (mount helpers, for example).

#include <sys/types.h>

#include <memory>

#include "platform/child_process.h"

namespace tandemix {

// A child that keeps running while the caller does other things. Its output is read, and its
// deadline and cancel flag checked, on a thread of its own, where the line handlers run.
// Dropping the handle leaves the child running (no handler is called and nothing is collected
// afterwards) and it is reaped when it ends.
class ChildHandle {
 public:
  // Starts the request; fails when the child cannot be started.
  static Result<ChildHandle> start(ChildRequest request);

  ChildHandle(ChildHandle&&) noexcept = default;
  ChildHandle& operator=(ChildHandle&& other) noexcept;
  ~ChildHandle();

  // The child's process id (also its group id with own_process_group).
  pid_t pid() const;
  // The outcome once the child has ended, else nullopt; never waits.
  std::optional<ChildOutcome> poll() const;
  // Kills the child (its group with own_process_group) within 50 ms; it ends as Cancelled.
  void kill();
  // Waits at most `limit` for the end; nullopt when the child still runs.
  std::optional<ChildOutcome> wait_for(std::chrono::milliseconds limit) const;

  struct State;

 private:
  explicit ChildHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void let_go();
  std::shared_ptr<State> state_;
};

}  // namespace tandemix
