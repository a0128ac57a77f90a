#pragma once
// Putting a symbolic link or an alias of the original platform's file manager in a folder.
// Neither replaces an item: an existing link path answers "err.exists\x1f<link path>".

#include <optional>
#include <string>

namespace tandemix {

// Creates the link with the target text exactly as given (after tilde expansion): a relative
// target stays relative to the link's folder, and a missing one gives a dangling link.
std::optional<std::string> create_symlink(const std::string& target, const std::string& link_path);

// The script that asks the file manager for an alias of `target` named `name` in `folder`;
// the three texts are escaped already. Six lines, no final line feed.
std::string finder_alias_script(const std::string& target, const std::string& folder, const std::string& name);

// Asks the file manager through osascript to make the alias; none on success, else
// "Ungültiges Ziel", "Ungültiger Name", "err.path.invalidChar", "osascript: <error>" or
// "Alias-Erstellung fehlgeschlagen: <error output>".
std::optional<std::string> create_finder_alias(const std::string& target, const std::string& link_path);

}  // namespace tandemix
