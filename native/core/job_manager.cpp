/*
 * Guards a map from id to cancel flag with one mutex and hands out copies, which share their state
 * with the stored flag.
 */
#include "core/job_manager.h"

namespace tandemix {

CancelFlag JobManager::register_job(const std::string& id) {
  CancelFlag flag;
  std::lock_guard<std::mutex> lock(mu_);
  // Assigning matters here: a plain emplace would keep the earlier flag, and cancel_job would miss
  // the newer run.
  flags_.insert_or_assign(id, flag);
  return flag;
}

void JobManager::remove_job(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  flags_.erase(id);
}

std::optional<CancelFlag> JobManager::find_job(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = flags_.find(id);
  if (it == flags_.end()) return std::nullopt;
  return it->second;
}

void cancel_job(JobManager& jobs, const std::string& id) {
  if (auto flag = jobs.find_job(id)) flag->cancel();
}

}  // namespace tandemix
