#pragma once
// Which executable runs for each outside program. Every path is fixed and compiled in: no
// environment variable or search path chooses a program. Tests redirect entries in-process.

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

enum class Program {
  Umount, Mount, Fusermount3, Curl, Ssh, Sftp, SshKeyscan, SshKeygen, Sshfs, Rclone, Gio,
  XTerminalEmulator,  // the desktop's terminal (the Debian alternative)
  Pkexec, Sh, Chattr, Find, Rm, Ls,  // the administrator delete: elevation and what it runs as root
  Losetup, Dmg2img,  // disk images: loop devices, and unpacking a compressed image
  // Not available on this system: callers get a clear error and nothing starts.
  Diskutil, Hdiutil, Tmutil, Osascript, Qlmanage, Mdfind, Security, Open,
};

// The program's own name, as messages write it ("umount", "ssh-keyscan").
std::string_view program_name(Program program);

// The absolute path to run for `program`: a scoped override, else the folder of fakes when one
// is set, else the compiled-in path. Fails with kind not found and
// "{name} ist auf diesem System nicht verfügbar" for a program this system lacks.
Result<std::string> program_path(Program program);

// Whether `program` runs a stand-in (a scoped override or the folder of fakes) instead of its
// compiled-in path.
bool program_is_redirected(Program program);

// The program that a name or a path of the original platform stands for ("/sbin/umount",
// "/usr/sbin/diskutil", "osascript"); nullopt for anything not in the table.
std::optional<Program> program_for_name(std::string_view name_or_path);

// Points every entry at `folder`/<name> (for runs against a folder of fake programs).
// `folder` must be an absolute path; fails with kind invalid input otherwise.
Status use_program_folder(const std::string& folder);

// Returns every entry to its compiled-in path (scoped overrides stay).
void clear_program_folder();

// While alive, `program` runs the executable at `path`; the previous entry returns when it ends.
// Thread-safe; nested overrides of one program must end in reverse order.
class ScopedProgramOverride {
 public:
  ScopedProgramOverride(Program program, std::string path);
  ~ScopedProgramOverride();
  ScopedProgramOverride(const ScopedProgramOverride&) = delete;
  ScopedProgramOverride& operator=(const ScopedProgramOverride&) = delete;

 private:
  Program program_;
  std::optional<std::string> previous_;
};

}  // namespace tandemix
