#pragma once
// The records of folder listings: one listed item and a whole listing.

#include <cstdint>
#include <string>
#include <vector>

namespace tandemix {

// One listed item as the page receives it. `name` and `path` are the file system's bytes, written
// to the page in their text form (platform/text.h); the other texts are UTF-8.
struct DirEntry {
  std::string name;
  std::string path;
  bool is_dir = false;      // the entry itself is a folder; a link to a folder is not
  bool is_symlink = false;
  uint64_t size = 0;        // 0 for folders
  int64_t mtime = 0;        // whole seconds since 1970; 0 when unknown or earlier
  std::string ext;
  bool hidden = false;
  int64_t birth_time = 0;
  std::string kind;
  std::string owner;        // empty when the metadata could not be read
  std::string group;
  std::string mode_str;
};

// The answer of a listing: entries in the order they were produced, and unreadable ones counted.
struct DirListing {
  std::vector<DirEntry> entries;
  uint64_t skipped = 0;
};

// Appends the JSON text of the listing ({"entries":[...],"skipped":N}, keys in the page's order)
// to `out`, written straight from the entries.
void serialize_dir_listing(const DirListing& listing, std::string& out);

// The JSON text of the listing.
std::string serialize_dir_listing(const DirListing& listing);

// The same listing in columns, as `list_dir` sends it to the page (about a fifth of the text
// above; the page's bridge turns it back into the entries above):
//   {"prefix": text before every name in its path, "names": [...],
//    "paths": [...] only when some path is not prefix + name (then prefix is ""),
//    "flags": [isDir 1 | isSymlink 2 | hidden 4], "size", "mtime", "birthTime": [numbers],
//    "texts": [each distinct ext, kind, owner, group, modeStr once],
//    "ext", "kind", "owner", "group", "modeStr": [indexes into texts], "skipped": N}
std::string serialize_dir_listing_columns(const DirListing& listing);

}  // namespace tandemix
