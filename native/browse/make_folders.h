#pragma once
// Creating a folder with all its missing ancestors (mode 0777 before the umask), remembering which
// ones this call made, so that a caller that gives up can take exactly those away again.

#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix {

// Creates the folder and its missing ancestors; an existing folder (or a link to one) is fine.
// Appends each folder made to `created`, nearest to the root first. The error carries no path.
Status create_folders(const std::string& path, std::vector<std::string>* created = nullptr);

// Removes the folders (each must be empty), the last first; failures are ignored.
void remove_created_folders(const std::vector<std::string>& created);

}  // namespace tandemix
