#pragma once
// For the object-storage benchmarks: a registered drive of a profile, timed runs of run_job and
// of rclone with the flags run_job gives it, and the figure line with its target.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "jobs/copy_routes.h"
#include "jobs/run_copy_job.h"
#include "remote/object_storage_rclone.h"
#include "remote/rclone_env.h"

namespace tandemix::bench {

inline bool write_bytes(const std::string& path, size_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, 'x');
  for (size_t left = size; left > 0;) {
    const size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return static_cast<bool>(out);
}

// One registered drive: run_job and rclone against it, each timed.
class Bench {
 public:
  Bench(const char* name, remote::ObjectStorageProfile profile, std::string secret, std::string drive)
      : name_(name), profile_(std::move(profile)), secret_(std::move(secret)), drive_(std::move(drive)),
        rclone_(remote::find_rclone_binary().value()) {}

  // Seconds of rclone with the profile's settings; exits 2 when it fails.
  double rclone(std::vector<std::string> args) const {
    // Started as the program starts it (inherited AWS_CA_BUNDLE and TANDEMIX settings dropped).
    ChildRequest request = remote::object_storage_rclone_request(rclone_, profile_, secret_, std::move(args));
    request.on_out_line = [](std::string_view) {};
    const auto start = Clock::now();
    const auto outcome = run_child(std::move(request));
    const double secs = seconds_since(start);
    if (!outcome || !outcome.value().succeeded()) {
      std::fprintf(stderr, "%s: rclone failed: %s\n", name_,
                   outcome ? outcome.value().err.c_str() : outcome.error().text().c_str());
      std::exit(2);
    }
    return secs;
  }
  // The flags run_job gives rclone (its transfer table), after source and destination.
  std::vector<std::string> copyto(const std::string& from, const std::string& to) const {
    return {"copyto",    from, to,  "--checkers", "1", "--contimeout", "15s", "--timeout", "2m",
            "--retries", "3",  "--low-level-retries", "2", "--ignore-times", "--transfers",
            std::to_string(profile_.parallel_transfers)};
  }
  // Seconds of one run_job of a single item; exits 2 when it fails.
  double run_job(const std::string& src, const std::string& dst) const {
    const auto start = Clock::now();
    const auto failed = run_copy_job(CopyJob{"bench", JobKind::Copy, {{src, dst, true}}, {}},
                                               CancelFlag(), [](const JobProgress&) {},
                                               program_copy_routes());
    const double secs = seconds_since(start);
    if (failed) {
      std::fprintf(stderr, "%s: run_job failed: %s\n", name_, failed->c_str());
      std::exit(2);
    }
    return secs;
  }

  const std::string& drive() const { return drive_; }

 private:
  const char* name_;
  remote::ObjectStorageProfile profile_;
  std::string secret_;
  std::string drive_;
  std::string rclone_;
};

// Prints "<figure>: <what> ... ratio R target <= T  met|missed"; answers whether it is met.
inline bool report(const char* figure, double target, const char* what, const std::vector<double>& ours,
                   const std::vector<double>& theirs, const char* tool) {
  const double ratio = median(ours) / median(theirs);
  const bool met = ratio <= target;
  std::printf("%s: %s %.3f s, %s %.3f s, ratio %.2f target <= %.1f  %s\n", figure, what, median(ours), tool,
              median(theirs), ratio, target, met ? "met" : "missed");
  std::fflush(stdout);
  return met;
}

}  // namespace tandemix::bench
