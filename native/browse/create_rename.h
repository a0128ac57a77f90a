#pragma once
// Creating an empty folder or file and renaming an item, locally or inside the program's
// object-storage drives. None of them ever replaces an item: an existing target answers
// "err.exists\x1f<path>".

#include <optional>
#include <string>

namespace tandemix {

// Creates one folder level (mode 0777 before the umask); none on success, else the error text.
std::optional<std::string> create_dir(const std::string& path);

// Creates an empty file exclusively (mode 0666 before the umask); none on success, else the
// error text.
std::optional<std::string> create_file(const std::string& path);

// Renames or moves the item without replacing; equal paths (component by component) succeed
// doing nothing. A local failure other than an existing target answers the bare error text.
std::optional<std::string> rename_path(const std::string& old_path, const std::string& new_path);

}  // namespace tandemix
