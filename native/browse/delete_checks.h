#pragma once
// What every deletion (Trash move, undo staging) reads once per call and the refusals they
// share.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inode_flags.h"
#include "platform/io_error.h"
#include "volumes/mount_table.h"

namespace tandemix {

// Read once per call, not once per item.
struct DeleteContext {
  std::vector<std::string> backup_destinations;  // volumes::time_machine_destinations()
  volumes::MountTable mounts;                    // read_mount_table()
  static DeleteContext read();
};

// One requested path after the checks every deletion makes before anything moves: "~" expanded,
// a NUL byte refused, a missing item skipped, an item inside a backup refused.
struct CheckedDeletePath {
  enum class Outcome { Go, Missing, Refused };
  Outcome outcome = Outcome::Go;
  std::string path;
  std::string refusal;               // the text that ends the whole deletion (Refused)
  std::optional<IoError> read_error;  // the item's status could not be read (Go): callers decide
  ItemStatus status;                  // read without following a link; default when unreadable
};
CheckedDeletePath check_delete_path(const std::string& given, const DeleteContext& context);

// Whether the item must be left to an administrator delete: a protecting file flag, or one of
// the program's own temporary names (is_internal_temp_name) as its last component. Those of a
// process that ended are gone by then: the start-up sweep removes them.
bool needs_admin(std::string_view path, const ItemStatus& status);

// The answer of a deletion in which not one requested path exists: the first path, ": " and
// the system's text for a missing file. A deletion that did nothing never reports success.
std::string nothing_found_text(std::string_view first_path);

}  // namespace tandemix
