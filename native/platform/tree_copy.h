#pragma once
// Copying one item with everything inside it to a new name, never over anything: the copy a file
// dropped into a folder is written with.

#include <string>

#include "platform/io_error.h"

namespace tandemix {

// Copies what is at `source` (a final link not followed) to `target`, which must not exist:
// folders with their content, symbolic links as links, regular files with their bytes, mode and
// times. An existing target, or an existing name met inside, fails with AlreadyExists and is
// left alone; devices, sockets and pipes are refused (ENOTSUP, with their path), and so is a
// folder whose copy would land inside itself (invalid input). On failure what was made stays
// where it is; *made_target (when given) tells whether `target` is this call's, so the caller
// knows whether it may remove it.
Status copy_tree_exclusive(const std::string& source, const std::string& target, bool* made_target = nullptr);

}  // namespace tandemix
