#include "webview/updater_runs.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tandemix::webview {

struct UpdaterRuns::State {
  UpdaterHooks hooks;
  CancelFlag cancel;  // one for all runs: quitting ends every one
  std::mutex mu;      // guards open and running; held while an event is handed on
  std::condition_variable ended;
  bool open = true;
  int running = 0;

  // Registers a run; false once shut down.
  bool begin() {
    std::lock_guard<std::mutex> lock(mu);
    if (!open) return false;
    ++running;
    return true;
  }
  void end() {
    {
      std::lock_guard<std::mutex> lock(mu);
      --running;
    }
    ended.notify_all();
  }
  // Hands an event on unless the shell has begun to shut down. The lock keeps shut_down from
  // returning while an event is on its way, so the receiver still exists.
  void post(const Emit& emit, const nlohmann::json& event) {
    std::lock_guard<std::mutex> lock(mu);
    if (open) emit(event);
  }
};

void UpdaterRuns::run_detached(std::shared_ptr<Resolver> resolver, std::function<nlohmann::json()> work) {
  auto state = state_;
  if (!state->begin()) {
    resolver->reject("the program is quitting");
    return;
  }
  std::thread([state, resolver = std::move(resolver), work = std::move(work)] {
    try {
      resolver->resolve(work());
    } catch (const std::exception& e) {
      resolver->reject(e.what());
    }
    state->end();
  }).detach();
}

UpdaterRuns::UpdaterRuns(UpdaterHooks hooks) : state_(std::make_shared<State>()) { state_->hooks = std::move(hooks); }

bool UpdaterRuns::can_check() const { return static_cast<bool>(state_->hooks.check); }
bool UpdaterRuns::can_install() const { return static_cast<bool>(state_->hooks.install); }

void UpdaterRuns::check(std::shared_ptr<Resolver> resolver) {
  auto state = state_;
  run_detached(std::move(resolver), [state] { return state->hooks.check(state->cancel); });
}

void UpdaterRuns::install(nlohmann::json update, Emit emit, std::shared_ptr<Resolver> resolver) {
  auto state = state_;
  run_detached(std::move(resolver), [state, update = std::move(update), emit = std::move(emit)] {
    state->hooks.install(update, [&](const nlohmann::json& event) { state->post(emit, event); }, state->cancel);
    return nlohmann::json(nullptr);
  });
}

bool UpdaterRuns::shut_down(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(state_->mu);
  state_->open = false;
  state_->cancel.cancel();
  return state_->ended.wait_for(lock, limit, [&] { return state_->running == 0; });
}

}  // namespace tandemix::webview
