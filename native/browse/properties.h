#pragma once
// "Get Info" for one path: what it is, its times, owner and permissions, and for a folder the
// count of its whole contents; and changing its permission bits.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

// The answer of get_properties. Texts naming the file are its bytes (the JSON writer sends the
// text form); counts are none for a link to a folder and a folder on the program's own drives.
struct FileProperties {
  std::string path;  // tilde expanded
  std::string name;  // the last component, or the whole path when it has none
  std::string kind;
  bool is_dir = false;  // following a link
  bool is_symlink = false;
  std::optional<std::string> symlink_target;
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> file_count;
  std::optional<std::uint64_t> dir_count;
  std::uint64_t unreadable = 0;
  std::int64_t mtime = 0, btime = 0, atime = 0;  // whole seconds; 0 when unknown or before 1970
  std::string owner, group;
  std::uint32_t uid = 0, gid = 0;
  std::uint32_t mode = 0;  // the whole mode word, file type included
  std::string mode_str;
};

// What a walk below a folder found.
struct TreeCount {
  std::uint64_t size = 0;        // bytes of everything that is not a folder
  std::uint64_t files = 0;       // items that are not folders (links and other types included)
  std::uint64_t dirs = 0;        // folders at any depth, the walked folder itself not included
  std::uint64_t unreadable = 0;  // folders that could not be read, items without status
};

// Counts everything below `folder` without following links. Folders of the program's own drives
// (registered drives, and what lies in the mount root) are counted but never entered.
TreeCount count_tree(const std::string& folder);

// The properties of `path` (tilde expanded here). Fails with own message "<path>: <system text>"
// when the path's own status cannot be read.
Result<FileProperties> get_properties(const std::string& path);

// The JSON text of the properties, keys in the page's order.
std::string serialize_properties(const FileProperties& properties);

// Sets the permission, set-id and sticky bits of `path` (tilde expanded; a link's target) to
// `mode` & 07777. Fails with own message "<path>: <system text>".
Status set_permissions(const std::string& path, std::uint32_t mode);

}  // namespace tandemix
