#pragma once
// Reading a small file whole, and replacing one so that a reader, a crash or a failed write
// never meets half of it: the new bytes go to a temporary sibling, are synced and renamed over
// the old file, and the folder is synced.

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// The file's bytes; fails with the system's error (path set).
Result<std::string> read_file_bytes(const std::string& path);

// Who may read the file that replace_file_contents writes.
enum class ReplaceAccess {
  KeepOrDefault,  // a replaced file keeps its permission bits, a new one gets 0666 before the umask
  OwnerOnly,      // 0600 before the umask, new or replaced, and so already while it is written
};

// Replaces (or creates) the file with the bytes, with the permission bits `access` gives. On
// failure the old file is unchanged and no temporary file is left; the error is the system's
// (path set to `file`).
Status replace_file_contents(const std::string& file, std::string_view bytes,
                             ReplaceAccess access = ReplaceAccess::KeepOrDefault);

// Creates the file with the bytes only when nothing exists at the path (no link followed), for
// this user alone (0600), and syncs it; kind AlreadyExists when the name is taken. A failed
// write removes the file again.
Status create_new_file(const std::string& path, std::string_view bytes);

}  // namespace tandemix
