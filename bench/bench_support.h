#pragma once
// What the benchmarks share: timing a standard tool and the median of rounds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"

namespace tandemix::bench {

// Seconds one run of the program takes, its output piped and dropped; exits 2 when it fails.
inline double time_tool(const std::string& program, std::vector<std::string> args,
                        std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
  ChildRequest request;
  request.program = program;
  request.args = std::move(args);
  request.env = std::move(env);
  request.on_out_line = [](std::string_view) {};
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = run_child(request);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!outcome.ok() || !outcome.value().succeeded()) {
    std::fprintf(stderr, "%s failed\n", program.c_str());
    std::exit(2);
  }
  return secs;
}

// The middle value (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace tandemix::bench
