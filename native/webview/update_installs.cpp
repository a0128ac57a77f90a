/*
 * Keeps one process-wide record of update installs, so that a second request for the same program
 * file and version joins the first instead of installing twice. begin_install hands out a run,
 * end_install publishes its outcome, and callers block in InstallRun::wait meanwhile. New runs and
 * holds share one counter; work given to after_update_installs is kept back until it reaches zero.
 */
#include "webview/update_installs.h"

#include <glib.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "webview/updater.h"

namespace tandemix::webview {
namespace {

struct Ledger {
  std::mutex mu;  // guards every field
  // Running or installed, by program file and version.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<InstallRun>> runs;
  int running = 0;                                           // new runs and holds
  std::vector<std::function<void()>> waiting;                // for the main context when none runs
};

Ledger& ledger() {
  static Ledger* l = new Ledger;  // never destroyed: an install thread may outlive main
  return *l;
}

gboolean run_waiting(gpointer data) {
  auto* then = static_cast<std::function<void()>*>(data);
  (*then)();
  return G_SOURCE_REMOVE;
}

// The idle source owns the heap copy and deletes it through the destroy notify once it has run.
void post(std::function<void()> then) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_waiting, new std::function<void()>(std::move(then)),
                  [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void stop_running() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard<std::mutex> lock(ledger().mu);
    // Taken under the lock but posted after it, so each callback is handed over once.
    if (--ledger().running == 0) ready.swap(ledger().waiting);
  }
  for (auto& then : ready) post(std::move(then));
}

}  // namespace

std::optional<Status> InstallRun::wait(const CancelFlag& cancel) {
  std::unique_lock<std::mutex> lock(mu_);
  while (!finished_) {
    if (cancel.is_cancelled()) return std::nullopt;
    // Cancelling does not signal done_, so the flag is looked at again at least every 100 ms.
    done_.wait_for(lock, std::chrono::milliseconds(100));
  }
  return outcome_;
}

void InstallRun::finish(Status outcome) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    finished_ = true;
    outcome_ = std::move(outcome);
  }
  done_.notify_all();
}

InstallTicket begin_install(const std::string& target, const std::string& version) {
  std::lock_guard<std::mutex> lock(ledger().mu);
  auto& runs = ledger().runs;
  auto key = std::make_pair(target, version);
  // The true marks a joined run, which is not counted again; only the caller that got false may
  // call end_install. Successful runs stay listed, so later callers get their outcome at once.
  if (auto it = runs.find(key); it != runs.end()) return {it->second, true};
  auto run = std::make_shared<InstallRun>();
  runs.emplace(std::move(key), run);
  ++ledger().running;
  return {run, false};
}

void end_install(const std::shared_ptr<InstallRun>& run, Status outcome) {
  // A failed run is forgotten before anyone hears of it, so no new call can join it any more.
  if (!outcome.ok()) {
    std::lock_guard<std::mutex> lock(ledger().mu);
    std::erase_if(ledger().runs, [&](const auto& entry) { return entry.second == run; });
  }
  run->finish(std::move(outcome));
  stop_running();
}

bool update_install_running() {
  std::lock_guard<std::mutex> lock(ledger().mu);
  return ledger().running > 0;
}

void after_update_installs(std::function<void()> then) {
  {
    std::lock_guard<std::mutex> lock(ledger().mu);
    if (ledger().running > 0) {
      ledger().waiting.push_back(std::move(then));
      return;
    }
  }
  // Runs at once on the calling thread, with the lock released so that it may call back into these
  // functions.
  then();
}

UpdateInstallHold::UpdateInstallHold() {
  std::lock_guard<std::mutex> lock(ledger().mu);
  ++ledger().running;
}

UpdateInstallHold::~UpdateInstallHold() { stop_running(); }

}  // namespace tandemix::webview
