#pragma once
// The one walk of a folder tree, shared by the name search and the properties count: depth-first,
// each folder reported before its contents, a folder's contents in the file system's order,
// symbolic links reported but never followed (the root itself is followed), and at most
// kMaxOpenFolders folder descriptors open at any depth. Types come from the folder's own report;
// a status is read only when the visitor asks for one.

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

inline constexpr std::size_t kMaxOpenFolders = 10;

// One item below the root, valid only during the visitor's call.
class WalkItem {
 public:
  WalkItem(std::string_view name, std::string_view path, unsigned type, std::size_t depth, int folder_fd)
      : name_(name), path_(path), type_(type), depth_(depth), folder_fd_(folder_fd) {}

  // The file name's bytes (NUL-terminated in the walker's storage).
  std::string_view name() const { return name_; }
  // The root as given, joined with the item's path below it.
  std::string_view path() const { return path_; }
  // S_IF* bits of the item itself (a link is S_IFLNK); 0 when neither the folder nor a status
  // told.
  unsigned type() const { return type_; }
  bool is_folder() const { return type_ == S_IFDIR; }
  // 1 for the root's own entries.
  std::size_t depth() const { return depth_; }
  // The item's own status (a link's, never its target's), by the open folder when there is one.
  std::optional<struct statx> status(unsigned mask) const;

 private:
  std::string_view name_;
  std::string_view path_;
  unsigned type_;
  std::size_t depth_;
  int folder_fd_;  // the folder holding the item, or -1 when its descriptor was closed
};

// What the walk does after an item or an error.
enum class WalkStep {
  Enter,  // go on, and enter the item when it is a folder
  Pass,   // go on, without entering the item
  Stop,   // end the walk at once
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Called for every item below the root, in walk order.
  virtual WalkStep item(const WalkItem& item) = 0;
  // A folder that cannot be opened or read on: depth 0 is the root itself, else the depth of
  // the folder as an item. The error carries the folder's path. The walk goes on unless Stop.
  virtual WalkStep error(const IoError& error, std::size_t depth) = 0;
};

// Walks the tree below `root`. A root that exists but is no folder has nothing below it.
void walk_tree(const std::string& root, WalkVisitor& visitor);

}  // namespace tandemix
