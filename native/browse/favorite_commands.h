#pragma once
// The command bodies of the favourites.

#include "core/command_body.h"

namespace tandemix {

// load_favorites {} -> the list of Favorite (the file's, else the defaults), or the error text.
CommandResult load_favorites_command(const CommandArgs& args, const CommandContext& context);
// save_favorites {favs} -> null, or the error text; the file is left as it was on failure.
CommandResult save_favorites_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix
