#pragma once
// The installs of this process: which versions are being or have been installed, so that a second
// install of one version joins the first, and how many run now, so that a restart can wait.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/cancel_flag.h"
#include "platform/io_error.h"

namespace tandemix::webview {

// One install of one version, shared by the calls that join it.
class InstallRun {
 public:
  // Blocks until the run ends or `cancel` is set: its outcome, or nullopt when cancelled.
  std::optional<Status> wait(const CancelFlag& cancel);
  // Records the outcome and wakes every waiting call.
  void finish(Status outcome);

 private:
  std::mutex mu_;  // guards finished_ and outcome_
  std::condition_variable done_;
  bool finished_ = false;
  Status outcome_ = ok_status();
};

struct InstallTicket {
  std::shared_ptr<InstallRun> run;
  bool joined = false;  // true: another call installs; wait for it
};

// Registers an install of `version` into the program file `target`: it joins a run of that version
// into that file that is going on or has succeeded, else starts a new run, which counts as
// running until end_install.
InstallTicket begin_install(const std::string& target, const std::string& version);

// Ends a new run: remembers a success (later installs of the version join it), forgets a failure
// (a later install tries again), wakes the joined calls and, when no install runs any more, posts
// the waiting restarts to the main context.
void end_install(const std::shared_ptr<InstallRun>& run, Status outcome);

}  // namespace tandemix::webview
