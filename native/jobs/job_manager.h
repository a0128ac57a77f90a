#pragma once
// The registry of cancellable runs: every long run (copy, move, comparison, network delete)
// registers a CancelFlag under the id the page chose for it, and cancel_job sets that flag.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tandemix::jobs {

// A shared cancel request: false when created, set at most once, never reset. Copies share one
// flag; it lives until the last copy is gone. Reads and writes are sequentially consistent.
class CancelFlag {
 public:
  CancelFlag() : value_(std::make_shared<std::atomic<bool>>(false)) {}
  // Any thread. Asks the run to stop.
  void cancel() const { value_->store(true, std::memory_order_seq_cst); }
  // Any thread. Whether a cancel was asked.
  bool is_cancelled() const { return value_->load(std::memory_order_seq_cst); }
  // The flag itself, for waits that poll a plain atomic (child processes); valid while this lives.
  const std::atomic<bool>* get() const { return value_.get(); }
  // Whether both handles share one flag.
  bool same_flag(const CancelFlag& other) const { return value_ == other.value_; }

 private:
  std::shared_ptr<std::atomic<bool>> value_;
};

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

}  // namespace tandemix::jobs
