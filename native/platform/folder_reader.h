#pragma once
// Reading the names in one folder: the one readdir loop of the program. Every entry but "." and
// "..", in the order the file system gives, with the type the folder reports.

#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix {

// One entry of a folder as the folder reports it.
struct FolderEntry {
  std::string name;
  unsigned char type;  // DT_DIR, DT_REG, DT_LNK …; DT_UNKNOWN when the file system does not say
};

// The entries of the folder at `path` (a link to a folder is followed). An error opening or
// reading it fails the whole read, naming `path`.
Result<std::vector<FolderEntry>> read_folder(const std::string& path);

// The same for a folder the caller opened, read from its start: `fd` is taken over and closed in
// every case (hand over a dup() to keep one's own); `path` names the folder in errors. An `fd` of -1 fails with the errno of the caller's open.
Result<std::vector<FolderEntry>> read_folder_fd(int fd, const std::string& path);

// Whether the folder can be opened and holds no entry.
bool folder_is_empty(const std::string& path);

}  // namespace tandemix
