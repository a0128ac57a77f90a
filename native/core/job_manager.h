#pragma once
// The registry of cancellable runs: every long run (copy, move, comparison, network delete)
// registers a CancelFlag under the id the page chose for it, and cancel_job sets that flag.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>

#include "core/cancel_flag.h"

namespace tandemix {

// Managed state of the shell, one for the whole process. The mutex is held for one insert,
// removal or look-up only, never while work runs.
class JobManager {
 public:
  JobManager() = default;
  JobManager(const JobManager&) = delete;
  JobManager& operator=(const JobManager&) = delete;

  // Registers a new flag under the id and returns it; a flag registered earlier under the same
  // id leaves the registry (its run keeps its own copy).
  CancelFlag register_job(const std::string& id);
  // Removes whatever flag is registered under the id; an unknown id is ignored.
  void remove_job(const std::string& id);
  // The flag registered under the id, if any.
  std::optional<CancelFlag> find_job(const std::string& id) const;

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::string, CancelFlag> flags_;  // guarded by mu_
};

// The body of the command cancel_job: sets the flag registered under the id (taken under the
// lock, set after releasing it); an id that is not registered is ignored.
void cancel_job(JobManager& jobs, const std::string& id);

// A run's place in the registry for as long as the run lasts: registers a fresh flag under the
// id when made, removes whatever is registered under the id when it ends (also by exception).
class RegisteredRun {
 public:
  RegisteredRun(JobManager& jobs, std::string id) : jobs_(jobs), id_(std::move(id)), flag_(jobs_.register_job(id_)) {}
  ~RegisteredRun() { jobs_.remove_job(id_); }
  RegisteredRun(const RegisteredRun&) = delete;
  RegisteredRun& operator=(const RegisteredRun&) = delete;
  // The run's own flag; it stays valid (and cancellable by copies) after the run ends.
  const CancelFlag& flag() const { return flag_; }

 private:
  JobManager& jobs_;
  std::string id_;
  CancelFlag flag_;
};

}  // namespace tandemix
