#pragma once
// What tells one process apart from a later one that got the same id: its start time since
// boot and the boot it started in.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tandemix {

struct ProcessIdentity {
  pid_t pid = 0;
  std::uint64_t start_ticks = 0;  // clock ticks after boot, /proc/<pid>/stat field 22
  std::string boot_id;            // /proc/sys/kernel/random/boot_id

  bool operator==(const ProcessIdentity& other) const {
    return pid == other.pid && start_ticks == other.start_ticks && boot_id == other.boot_id;
  }
};

// The identity of a running process; none when no such process runs, or it has ended and
// only waits to be reaped (a zombie), or its entry cannot be read.
std::optional<ProcessIdentity> running_process(pid_t pid);

// This process's identity (read each time: a forked child is another process).
ProcessIdentity own_process_identity();

// Whether the process that had `identity` still runs: its pid now names a running process
// with the same start time in the same boot.
bool still_runs(const ProcessIdentity& identity);

}  // namespace tandemix
