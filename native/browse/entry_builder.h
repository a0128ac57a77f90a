#pragma once
// How a listing turns one named item of a folder into a DirEntry: shared by the folder listing
// and the name search, so both describe an item alike.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "browse/dir_entry.h"

namespace tandemix {

// The type a folder reports for an entry (a dirent's d_type) as S_IF* bits; 0 when it reports
// none.
unsigned dirent_type_bits(unsigned char d_type);

// The item's own status (never a link's target): by the open folder and the name, else by the
// full path; none when neither can be read. `folder_fd` -1 asks by the path only, an empty path
// by the folder only (safe on any thread).
std::optional<struct statx> entry_status(int folder_fd, const char* name, const std::string& path);

// The entry of `name` at `path`: `type` is the folder's report (S_IF* bits, 0 when none), `meta`
// the item's status; without a status the entry keeps its name and path with empty metadata.
DirEntry build_dir_entry(std::string_view name, std::string path, unsigned type,
                         const std::optional<struct statx>& meta);

}  // namespace tandemix
