#pragma once
// What every benchmark measures with: elapsed seconds, the median of rounds, the peak resident
// size.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tandemix::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The process's peak resident size so far, in KiB.
inline long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace tandemix::bench
