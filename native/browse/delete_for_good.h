#pragma once
// Deleting items for good where a deletion cannot be kept for undo (their folder takes no
// staging folder, or the move to it would cross file systems): the user was told so and agreed,
// or held Shift. Each item is removed on its own file system; a drive mounted inside is left.

#include <optional>
#include <string>
#include <vector>

namespace tandemix {

// Deletes the paths (tilde expanded) for good, skipping missing ones. Every path is checked
// before anything is removed: "TIMEMACHINE_PROTECTED\x1f<path>", "NEEDS_ADMIN: <path>", "<path>:
// <error>" for a path that is not absolute; when not one exists, the first one's not-found
// text. Then the first failing removal ends the call with "<path>: <error>", naming the entry
// inside that failed (a drive mounted there) where it can.
std::optional<std::string> delete_paths_for_good(const std::vector<std::string>& paths);

}  // namespace tandemix
