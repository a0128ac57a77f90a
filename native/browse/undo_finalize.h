#pragma once
// Deletion with undo, step two for one staged item or one whole token folder: each item goes to
// the Trash under its own name with the path it had, or, where its volume was found without a
// Trash when it was staged, is deleted for good. An item the Trash refuses stays staged.

#include <optional>
#include <string>

namespace tandemix {

// Finalizes one staged item; `original` is used when the token folder keeps no record of it.
// None when done or already gone, else "Papierkorb: <original>: <error>" (or "<original>:
// <error>" for a delete for good).
std::optional<std::string> finalize_staged_item(const std::string& staged, const std::string& original);

// Finalizes every item of the token folder by its records (an item without one keeps its
// staged path as its original), then removes the folder when nothing is left in it. None when
// all went, else the first failure's text; a failure does not hold back the next item.
std::optional<std::string> finalize_token_folder(const std::string& folder);

}  // namespace tandemix
