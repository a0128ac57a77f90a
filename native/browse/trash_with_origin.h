#pragma once
// Puts an item into the freedesktop Trash under a name and original path of our choosing, so
// that an item deleted through the undo folder is restored to where the user had it, not into
// that folder. The Trash is the one of the item's own file system (home Trash, or
// $topdir/.Trash/$uid, or $topdir/.Trash-$uid), and the item moves there by rename.

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// Writes info/<name>.trashinfo (Path= the original, DeletionDate= now) with a name of its own
// ("name", "name.2", ...) and renames `item` to files/<name>; `name` is the original's last
// component. Fails without touching the item when no Trash can be made there.
Status trash_with_origin(const std::string& item, const std::string& original);

// The n-th name tried for an entry: the name itself, then "name.2", "name.3", ...; a long name
// is cut (never inside a UTF-8 character) so that "<entry>.trashinfo" fits the name limit.
std::string trash_entry_name(std::string_view name, int n);

// The percent-encoding of a Trash record's Path= value: every byte but A-Z a-z 0-9 - . _ ~ /.
std::string trash_path_escape(std::string_view path);

}  // namespace tandemix
