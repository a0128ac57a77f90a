#pragma once
// The updater calls that pages make, each on a thread of its own. Quitting cancels them, waits for
// their threads (bounded) and cuts them off from the shell: an event of a run that ends late never
// reaches a shell that is going away.

#include <chrono>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/invocation.h"
#include "webview/shell_config.h"

namespace tandemix::webview {

class UpdaterRuns {
 public:
  using Emit = std::function<void(const nlohmann::json& event)>;

  explicit UpdaterRuns(UpdaterHooks hooks);

  // Whether the hooks offer the call.
  bool can_check() const;
  bool can_install() const;

  // Any thread. Asks for an update; the resolver gets the record or null. Refused after shut_down.
  void check(std::shared_ptr<Resolver> resolver);

  // Any thread. Downloads and installs `update`; each progress event goes to `emit` (from the
  // run's thread) until shut_down begins; the resolver gets null once installed.
  void install(nlohmann::json update, Emit emit, std::shared_ptr<Resolver> resolver);

  // Once, when the program quits: cancels every run, drops their events from now on and waits up
  // to `limit` for their threads. True when all of them ended in time.
  bool shut_down(std::chrono::milliseconds limit);

 private:
  struct State;
  // Runs `work` on a thread of its own, answering the resolver with its value or its message.
  void run_detached(std::shared_ptr<Resolver> resolver, std::function<nlohmann::json()> work);
  std::shared_ptr<State> state_;
};

}  // namespace tandemix::webview
