#pragma once
// What the native benchmarks share: the folder they work in and the median of their rounds.

#include <algorithm>
#include <string>
#include <vector>

namespace tandemix::bench {

// The folder given as the first argument, or the benchmark's own default (which it makes and
// removes again itself).
struct BenchFolder {
  std::string path;
  bool own;
};

inline BenchFolder bench_folder(int argc, char** argv, const char* fallback) {
  return argc < 2 ? BenchFolder{fallback, true} : BenchFolder{argv[1], false};
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace tandemix::bench
