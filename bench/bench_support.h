#pragma once
// What the benchmarks share: elapsed seconds, timing a standard tool, the median of rounds, the
// peak resident size.

#include <sys/resource.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"

namespace tandemix::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds one run of the program takes, its output piped and dropped; exits 2 when it fails.
inline double time_tool(const std::string& program, std::vector<std::string> args,
                        std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
  ChildRequest request;
  request.program = program;
  request.args = std::move(args);
  request.env = std::move(env);
  request.on_out_line = [](std::string_view) {};
  const auto start = Clock::now();
  const auto outcome = run_child(request);
  const double secs = seconds_since(start);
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

// Runs both sides of one round, the peer first in even rounds and ours first in odd ones, so
// that neither side always finds, or always pays for, what the other left in the caches.
inline void run_in_turn(int round, const std::function<void()>& peer, const std::function<void()>& ours) {
  if (round % 2 == 0) {
    peer();
    ours();
  } else {
    ours();
    peer();
  }
}

// Rounds 0 .. rounds-1 of run_in_turn.
inline void alternating_rounds(int rounds, const std::function<void()>& peer, const std::function<void()>& ours) {
  for (int round = 0; round < rounds; ++round) run_in_turn(round, peer, ours);
}

// The process's peak resident size so far, in KiB.
inline long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Refuses any argument: the benchmarks that take none say so and exit 2 (the folder rule: a
// benchmark writes only in a folder it made itself).
inline void take_no_arguments(int argc, const char* name) {
  if (argc <= 1) return;
  std::fprintf(stderr, "usage: %s   (no arguments; its data goes to a new folder under $TMPDIR)\n", name);
  std::exit(2);
}

// Makes a new folder "<name>-XXXXXX" under $TMPDIR (default /var/tmp) for this run's data and
// removes it at every exit, failures included; exits 2 when it cannot be made.
inline std::string make_own_folder(const char* name) {
  static std::string made;
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = tmp && *tmp ? tmp : "/var/tmp";
  std::string pattern = parent + "/" + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "%s: cannot make a folder under %s\n", name, parent.c_str());
    std::exit(2);
  }
  made = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return made;
}

// Runs this program again inside `unshare --mount --propagation private` with the variable `mark`
// set (so the rerun knows it is the inner one), passing its lines on; answers 0, 1 (a target
// missed) or 2 (a failure, reported as "<bench>: ...").
inline int rerun_in_private_mount_namespace(const char* bench, const char* mark) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot find its own program\n", bench);
    return 2;
  }
  ChildRequest request;
  request.program = "/usr/bin/unshare";
  request.args = {"--mount", "--propagation", "private", self};
  request.env = {{mark, "1"}};
  request.on_out_line = [](std::string_view line) { std::printf("%.*s\n", static_cast<int>(line.size()), line.data()); };
  request.on_err_line = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); };
  auto outcome = run_child(std::move(request));
  if (!outcome) {
    std::fprintf(stderr, "%s: cannot start unshare: %s\n", bench, outcome.error().text().c_str());
    return 2;
  }
  return outcome.value().succeeded() ? 0 : outcome.value().code == 1 ? 1 : 2;
}

// Runs this program again in dbus-run-session with gnome-keyring unlocked (throwaway password), a
// home `home` of its own (its data under home/.local/share) and the variable `mark` set to `home`,
// passing its lines on; answers 0, 1 (a target missed) or 2 (a failure, reported as "<bench>: ...").
inline int rerun_in_keyring_session(const char* bench, const char* mark, const std::string& home) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot find its own program\n", bench);
    return 2;
  }
  std::filesystem::create_directories(home + "/run");
  std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
  ChildRequest request;
  request.program = "/usr/bin/dbus-run-session";
  request.args = {"--", "/bin/sh", "-c",
                  "printf tandemix-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 "
                  "|| exit 2; exec \"$@\"",
                  "sh", self};
  request.env = {{mark, home}, {"HOME", home}, {"XDG_DATA_HOME", home + "/.local/share"},
                 {"XDG_RUNTIME_DIR", home + "/run"}, {"DISPLAY", std::nullopt}};
  request.on_out_line = [](std::string_view line) { std::printf("%.*s\n", static_cast<int>(line.size()), line.data()); };
  // The session's own bus daemon chatters on stderr; only the benchmark's lines are passed on.
  request.on_err_line = [](std::string_view line) {
    if (line.find("dbus-daemon") == std::string_view::npos) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
  };
  auto outcome = run_child(std::move(request));
  if (!outcome) {
    std::fprintf(stderr, "%s: cannot start dbus-run-session: %s\n", bench, outcome.error().text().c_str());
    return 2;
  }
  return outcome.value().succeeded() ? 0 : outcome.value().code == 1 ? 1 : 2;
}

// The main of a benchmark that mounts: refuses arguments (2); as root, runs itself again in a
// private mount namespace; there makes a new folder "<prefix>-XXXXXX" under $TMPDIR (default
// /var/tmp), runs `measure` in it and removes it afterwards (measure's mounts and servers must
// end before it returns).
inline int mounting_bench_main(int argc, const char* bench, const char* mark, const char* prefix,
                               const std::function<int(const std::string& folder)>& measure) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s   (no arguments; its files go to a new folder under $TMPDIR)\n", bench);
    return 2;
  }
  if (!std::getenv(mark)) {
    if (geteuid() != 0) {
      std::fprintf(stderr, "%s: needs root to mount in a private mount namespace\n", bench);
      return 2;
    }
    return rerun_in_private_mount_namespace(bench, mark);
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = tmp && *tmp ? tmp : "/var/tmp";
  std::string made = parent + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(made.data())) {
    std::fprintf(stderr, "%s: cannot make a folder under %s\n", bench, parent.c_str());
    return 2;
  }
  const int status = measure(made);
  std::error_code ignored;
  std::filesystem::remove_all(made, ignored);
  return status;
}

// Prints "<bench>: <figure> <value><unit> target <= <limit><unit>  met|missed" (the line
// scripts/bench counts) and answers whether the target is met.
inline bool figure(const char* bench, const char* name, double value, const char* unit, double limit) {
  const bool met = value <= limit;
  std::printf("%s: %-28s %10.4f%s target <= %g%s  %s\n", bench, name, value, unit, limit, unit, met ? "met" : "missed");
  return met;
}

// The same for a figure that must reach its target from below: "target >= <limit>".
inline bool figure_at_least(const char* bench, const char* name, double value, const char* unit, double limit) {
  const bool met = value >= limit;
  std::printf("%s: %-28s %10.4f%s target >= %g%s  %s\n", bench, name, value, unit, limit, unit, met ? "met" : "missed");
  return met;
}

// Prints "<bench>: <figure> <text>" for a figure without a target.
inline void info(const char* bench, const char* name, const std::string& text) {
  std::printf("%s: %-28s %s\n", bench, name, text.c_str());
}

}  // namespace tandemix::bench
