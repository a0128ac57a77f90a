#pragma once
// Deletion with undo, step one: the items move at once into a staging folder on their own volume
// (a rename, never a copy), from where an undo moves them back, and the finalizing or the expiry
// clean-up moves them on to the Trash.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tandemix {

// One staged item: where it was and where it waits. Both are paths as bytes.
struct UndoDeleteItem {
  std::string original;
  std::string staged;
};

// The answer of a staging: its token and the items in the order of the given paths.
struct StagedDelete {
  std::string token;
  std::vector<UndoDeleteItem> items;
};

// Stages the paths (tilde expanded). Missing paths are dropped; when not one exists the answer
// has a token, no items, and no folder was made. Refusals before anything
// moves: "TIMEMACHINE_PROTECTED\x1f<path>", "NETWORK_DELETE_DIRECT: <path>", "NEEDS_ADMIN:
// <path>", "<path>: <error>" (metadata unreadable), "Undo-Ordner nicht verfügbar". Failures
// while moving roll back what moved: "UNDO_UNAVAILABLE\x1f<error>" (no staging folder, a move
// across devices), "<path>: <error>", "Ungültiger Löschpfad".
std::variant<StagedDelete, std::string> stage_delete_for_undo(const std::vector<std::string>& paths);

// Whether every existing item among the paths (tilde expanded) has a Trash to go to when its
// undo time ends; false when one lies on a volume the desktop gives no Trash (tmpfs, system
// mounts), where staging notes that its items are deleted for good then.
bool paths_have_trash(const std::vector<std::string>& paths);

// Moves the items back, never over an item that appeared at `original` meanwhile; none when all
// are back. On a failure at one item: "<original>: <error>", the items before it staged again
// (a line "Rückabwicklung für <original> fehlgeschlagen: <error>" for each that cannot be).
std::optional<std::string> undo_staged_delete(const std::vector<UndoDeleteItem>& items);

// Finalizes the staged items (finalize_staged_item; gone ones are skipped, a refused one does
// not hold back the next), then removes the staging folders left empty; none on success, else
// the first failure's text.
std::optional<std::string> finalize_staged_delete(const std::vector<UndoDeleteItem>& items);

}  // namespace tandemix
