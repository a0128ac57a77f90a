#pragma once
// The freedesktop Trash through GIO. Items on the home folder's file system go to
// $XDG_DATA_HOME/Trash, items on another volume to .Trash-<uid> at its root; GIO refuses tmpfs
// and system mounts. GIO reads HOME and XDG_DATA_HOME once per process, at its first use.

#include <string>

#include "platform/io_error.h"

namespace tandemix {

// Moves the item itself (a final link is not followed) to the Trash. A refusal carries GIO's
// message as its own text ("Trashing on system internal mounts is not supported").
Status trash_item(const std::string& path);

// Whether GIO could trash the item at the path (its "access::can-trash" answer, decided by the
// folder that holds it); false when the item cannot be examined.
bool can_trash(const std::string& path);

// The home Trash GIO uses: <user data folder>/Trash ($XDG_DATA_HOME, read as GIO reads it).
std::string home_trash_dir();

}  // namespace tandemix
