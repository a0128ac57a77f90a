#include "platform/child_handle.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/child_process_spawn.h"

namespace tandemix {

using std::chrono::milliseconds;

// Shared between a handle and its supervising thread.
struct ChildHandle::State {
  pid_t pid = -1;
  std::atomic<bool> kill_requested{false};
  std::atomic<bool> let_go{false};  // the handle is gone: stop collecting output
  mutable std::mutex mutex;
  mutable std::condition_variable ended;
  std::optional<ChildOutcome> outcome;  // guarded by mutex; set once by the thread
  // Held while a line handler runs; `handlers_open` (guarded by it) turns false when the
  // handle is dropped, so no handler runs after that.
  std::mutex handler_mutex;
  bool handlers_open = true;
};

Result<ChildHandle> ChildHandle::start(ChildRequest request) {
  auto child = child_detail::spawn(request);
  if (!child) return child.error();
  auto state = std::make_shared<State>();
  state->pid = child.value().pid;
  for (LineHandler* h : {&request.on_out_line, &request.on_err_line}) {
    if (!*h) continue;
    *h = [state, inner = std::move(*h)](std::string_view line) {
      std::lock_guard lock(state->handler_mutex);
      if (state->handlers_open) inner(line);
    };
  }
  std::thread([state, spawned = child.value(), request = std::move(request)]() mutable {
    ChildOutcome outcome = child_detail::supervise(spawned, request, &state->kill_requested, &state->let_go);
    std::lock_guard lock(state->mutex);
    state->outcome = std::move(outcome);
    state->ended.notify_all();
  }).detach();
  return ChildHandle(std::move(state));
}

ChildHandle::~ChildHandle() { let_go(); }

ChildHandle& ChildHandle::operator=(ChildHandle&& other) noexcept {
  if (this != &other) {
    let_go();
    state_ = std::move(other.state_);
  }
  return *this;
}

void ChildHandle::let_go() {
  if (!state_) return;  // moved from
  state_->let_go = true;
  std::lock_guard lock(state_->handler_mutex);
  state_->handlers_open = false;
}

pid_t ChildHandle::pid() const { return state_->pid; }

std::optional<ChildOutcome> ChildHandle::poll() const {
  std::lock_guard lock(state_->mutex);
  return state_->outcome;
}

void ChildHandle::kill() { state_->kill_requested = true; }

std::optional<ChildOutcome> ChildHandle::wait_for(milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait_for(lock, limit, [&] { return state_->outcome.has_value(); });
  return state_->outcome;
}

}  // namespace tandemix
