/*
 * Resolves each program to a path through three layers: a scoped override, then the folder of
 * fakes, then a constant table. The first two are process-wide state behind one mutex, while the
 * table is read without locking. That mutex is not recursive, so no function here calls another
 * one that locks while holding it. Redirected paths are returned without checking that a file
 * exists there.
 */
#include "platform/program_paths.h"

#include <array>
#include <map>
#include <mutex>

namespace tandemix {
namespace {

struct Entry {
  Program program;
  std::string_view name;
  std::string_view path;  // empty: not available on this system
  // Used only to recognise such a path as input; it is never the path that runs.
  std::string_view original_path;  // where the original platform keeps it, if elsewhere
};

// Paths as the Debian packages install them (umount, mount and fusermount3 live in /bin, which
// also holds on systems whose /bin is not merged into /usr/bin).
const std::array<Entry, 28> kTable{{
    {Program::Umount, "umount", "/bin/umount", "/sbin/umount"},
    {Program::Mount, "mount", "/bin/mount", "/sbin/mount"},
    {Program::Fusermount3, "fusermount3", "/bin/fusermount3", ""},
    {Program::Curl, "curl", "/usr/bin/curl", ""},
    {Program::Ssh, "ssh", "/usr/bin/ssh", ""},
    {Program::Sftp, "sftp", "/usr/bin/sftp", ""},
    {Program::SshKeyscan, "ssh-keyscan", "/usr/bin/ssh-keyscan", ""},
    {Program::SshKeygen, "ssh-keygen", "/usr/bin/ssh-keygen", ""},
    {Program::Sshfs, "sshfs", "/usr/bin/sshfs", ""},
    {Program::Rclone, "rclone", "/usr/bin/rclone", ""},
    {Program::Gio, "gio", "/usr/bin/gio", ""},
    {Program::XTerminalEmulator, "x-terminal-emulator", "/usr/bin/x-terminal-emulator", ""},
    {Program::Pkexec, "pkexec", "/usr/bin/pkexec", ""},
    {Program::Sh, "sh", "/bin/sh", ""},
    {Program::Chattr, "chattr", "/usr/bin/chattr", ""},
    {Program::Find, "find", "/usr/bin/find", ""},
    {Program::Rm, "rm", "/bin/rm", ""},
    {Program::Ls, "ls", "/bin/ls", ""},
    {Program::Losetup, "losetup", "/sbin/losetup", ""},
    {Program::Dmg2img, "dmg2img", "/usr/bin/dmg2img", ""},
    {Program::Diskutil, "diskutil", "", "/usr/sbin/diskutil"},
    {Program::Hdiutil, "hdiutil", "", "/usr/bin/hdiutil"},
    {Program::Tmutil, "tmutil", "", "/usr/bin/tmutil"},
    {Program::Osascript, "osascript", "", "/usr/bin/osascript"},
    {Program::Qlmanage, "qlmanage", "", "/usr/bin/qlmanage"},
    {Program::Mdfind, "mdfind", "", "/usr/bin/mdfind"},
    {Program::Security, "security", "", "/usr/bin/security"},
    {Program::Open, "open", "", "/usr/bin/open"},
}};

const Entry& entry_of(Program program) {
  for (const auto& e : kTable) {
    if (e.program == program) return e;
  }
  return kTable[0];  // unreachable: every enumerator has a row (checked by the tests)
}

// Redirections, guarded by mutex(): per-entry overrides win over the folder of fakes.
std::mutex& mutex() {
  // Built on first use, like the two stores below, so an override made during static
  // initialisation in another source file finds them ready.
  static std::mutex m;
  return m;
}
std::map<Program, std::string>& overrides() {
  static std::map<Program, std::string> m;
  return m;
}
std::optional<std::string>& folder() {
  static std::optional<std::string> f;
  return f;
}

}  // namespace

std::string_view program_name(Program program) { return entry_of(program).name; }

// Redirections come before the check for an empty path, so a program this system lacks can still
// be run as a fake. The result is a copy, which stays valid after the override it came from has
// ended.
Result<std::string> program_path(Program program) {
  const Entry& e = entry_of(program);
  {
    std::lock_guard lock(mutex());
    if (auto it = overrides().find(program); it != overrides().end()) return it->second;
    if (folder()) return *folder() + "/" + std::string(e.name);
  }
  if (e.path.empty()) {
    return IoError::own(IoErrorKind::NotFound,
                        std::string(e.name) + " ist auf diesem System nicht verfügbar");
  }
  return std::string(e.path);
}

bool program_is_redirected(Program program) {
  std::lock_guard lock(mutex());
  return overrides().count(program) != 0 || folder().has_value();
}

std::optional<Program> program_for_name(std::string_view name_or_path) {
  for (const auto& e : kTable) {
    // Whole strings are compared, so "umount " and "/tmp/umount" match nothing. The checks for
    // empty columns keep an empty input from matching a row without a path. The array size must
    // equal the number of rows, as a zero-filled row would have an empty name and match that
    // input.
    if (name_or_path == e.name || (!e.path.empty() && name_or_path == e.path)) return e.program;
    if (!e.original_path.empty() && name_or_path == e.original_path) return e.program;
  }
  return std::nullopt;
}

Status use_program_folder(const std::string& dir) {
  if (dir.empty() || dir.front() != '/') {
    return IoError::own(IoErrorKind::InvalidInput, "Programmordner ist kein absoluter Pfad", dir);
  }
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // The folder then holds an empty string but is still set, so umount resolves to "/umount";
  // "/opt/fakes/" is stored as "/opt/fakes".
  if (trimmed == "/") trimmed.clear();  // "/" + "/name" would double the separator
  std::lock_guard lock(mutex());
  folder() = trimmed;
  return ok_status();
}

void clear_program_folder() {
  std::lock_guard lock(mutex());
  folder().reset();
}

ScopedProgramOverride::ScopedProgramOverride(Program program, std::string path)
    : program_(program) {
  std::lock_guard lock(mutex());
  auto& map = overrides();
  // Saved before the entry is overwritten, under the same lock. Empty means there was no override,
  // which tells the destructor to erase instead of restore.
  if (auto it = map.find(program); it != map.end()) previous_ = it->second;
  map[program] = std::move(path);
}

ScopedProgramOverride::~ScopedProgramOverride() {
  std::lock_guard lock(mutex());
  // Each override puts back what it found, so an inner one brings the outer path back. The lock
  // covers just this step, not the lifetime of the object.
  if (previous_) {
    overrides()[program_] = *previous_;
  } else {
    overrides().erase(program_);
  }
}

}  // namespace tandemix
