#pragma once
// Whole-tree listings for comparisons with the program's own drives: each side listed once into
// a map from relative path to size, time and kind, by rclone for a drive and by a local walk
// otherwise.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/io_error.h"

namespace tandemix {

struct TreeEntry {
  std::uint64_t size = 0;  // 0 for folders
  std::int64_t mtime = 0;  // whole seconds since the epoch; 0 when unknown
  bool is_dir = false;
};

// Relative path ("/"-separated, no leading "/") to its entry.
using TreeMap = std::unordered_map<std::string, TreeEntry>;

// The program's own entries, the run's ignore patterns, and anything below ".TandemixUndo".
bool is_excluded_for_listing(std::string_view rel, const std::vector<std::string>& patterns);

// Whether the root lies on an object-storage drive or a drive served by rclone.
bool is_listed_drive(const std::string& root);

// The tree below `root`, excluded entries left out. With `missing_is_empty`, a root that does
// not exist gives an empty map. Fails with the listing's or the walk's text (secrets masked),
// or "Synchronisationsvorschau abgebrochen".
Result<TreeMap> list_tree_entries(const std::string& root, const std::vector<std::string>& patterns,
                                  bool missing_is_empty);

}  // namespace tandemix
