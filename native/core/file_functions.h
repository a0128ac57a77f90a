#pragma once
// The file operations every subsystem shares: existence and folder tests that do not follow links, a
// rename that never replaces, and a removal that never follows links. A path holding a NUL byte
// is refused (invalid input, "Pfad enthält ein Nullbyte"), never cut short.

#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// Whether an entry exists at the path, judged without following a final symbolic link (a
// dangling link exists); false for any error.
bool exists_no_follow(std::string_view path);

// Whether the entry at the path is itself a folder (a link to one is not); false for any error.
bool is_folder_no_follow(std::string_view path);

// Renames only when nothing exists at the destination; an existing one gives kind already
// exists (EEXIST, or "Ziel existiert bereits" where the file system lacks exclusive renames).
Status rename_no_replace(std::string_view from, std::string_view to);

// Removes what is at the path by its own metadata: a folder with everything inside, anything
// else as a single entry. Never follows a symbolic link, not even one named with a trailing "/";
// a missing path counts as removed. Stays on the folder's own file system: a mount inside is
// left whole and, once the rest is removed, fails the call as busy (EBUSY) with its path. The
// root and a path whose last component is "." or ".." are refused (invalid input) untouched.
Status remove_path(std::string_view path);

// Tests only: the system calls rename_no_replace makes, each returning 0 or -1 with errno.
struct RenameCalls {
  int (*exclusive_rename)(const char* from, const char* to);
  int (*hard_link)(const char* from, const char* to);
};

// Tests only: replaces the calls above for the whole process while in scope (not nestable).
class ScopedRenameCalls {
 public:
  explicit ScopedRenameCalls(const RenameCalls& calls);
  ~ScopedRenameCalls();
  ScopedRenameCalls(const ScopedRenameCalls&) = delete;
  ScopedRenameCalls& operator=(const ScopedRenameCalls&) = delete;

 private:
  RenameCalls calls_;
};

}  // namespace tandemix
