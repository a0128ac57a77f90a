#pragma once
// The cancel request of one long run (copy, comparison, network delete, drive work).

#include <atomic>
#include <memory>

namespace tandemix {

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

}  // namespace tandemix
