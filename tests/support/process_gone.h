#pragma once
// Test helper: whether a process has ended. Include as "../../tests/support/process_gone.h".

#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace tandemix::test_support {

// True when no process `pid` exists or it is a zombie (ended, waiting for a reaper outside the
// test's control).
inline bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, comm, state;
  stat >> pid_field >> comm >> state;
  return state == "Z";
}

}  // namespace tandemix::test_support
