/*
 * Reads a process's state and start time from /proc and pairs them with the boot id, so that a
 * reused pid compares unequal. Checking an old identity means reading the pid afresh and comparing
 * all three parts.
 */
#include "platform/process_identity.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace tandemix {

namespace {

std::optional<std::string> first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

const std::string& boot_id() {
  // Read once and kept, as the boot id cannot change while this process lives; if unreadable it
  // stays empty.
  static const std::string id = first_line("/proc/sys/kernel/random/boot_id").value_or("");
  return id;
}

}  // namespace

std::optional<ProcessIdentity> running_process(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const auto stat = first_line("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  // "pid (command) state ppid ...": the command may hold spaces and ")", so fields are counted
  // from its last ")"; the state is field 3, the start time field 22.
  const std::size_t paren = stat->rfind(')');
  if (paren == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(paren + 1));
  std::string state, skipped;
  fields >> state;
  if (state == "Z" || state == "X" || state == "x") return std::nullopt;
  // Skips fields 4 to 21, so the next read yields field 22. A line that is too short leaves the
  // stream failed, which the check below catches.
  for (int field = 4; field < 22; ++field) fields >> skipped;
  std::uint64_t start = 0;
  if (!(fields >> start)) return std::nullopt;
  return ProcessIdentity{pid, start, boot_id()};
}

ProcessIdentity own_process_identity() {
  return running_process(getpid()).value_or(ProcessIdentity{getpid(), 0, boot_id()});
}

bool still_runs(const ProcessIdentity& identity) {
  const auto now = running_process(identity.pid);
  return now && *now == identity;
}

}  // namespace tandemix
