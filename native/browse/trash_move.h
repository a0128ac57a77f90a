#pragma once
// The Trash move of the page's requests. Refuses Time Machine backups and protected items with
// failure markers, deletes items on network locations directly (they have no Trash) and hands
// everything else, symbolic links as links, to the Trash in one batch once every path has passed.

#include <optional>
#include <string>
#include <vector>

namespace tandemix {

// What to answer when not one of the requested paths exists.
enum class WhenNoneExist {
  Succeed,  // items the program staged itself, which another call may have trashed already
  Fail,     // a request of the user: nothing deleted is never reported as done
};

// Moves the paths (tilde expanded) to the Trash, skipping missing ones; none on success, else
// the error text: "TIMEMACHINE_PROTECTED\x1f<path>", "NEEDS_ADMIN: <path>", "<path>: <error>"
// for a network item that cannot be removed, or "Papierkorb: …" when the Trash refuses.
std::optional<std::string> move_paths_to_trash(const std::vector<std::string>& paths,
                                               WhenNoneExist when_none_exist = WhenNoneExist::Succeed);

}  // namespace tandemix
