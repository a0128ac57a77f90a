#include "browse/favorite_commands.h"

#include "browse/favorites.h"
#include "platform/json_write.h"

namespace tandemix {

CommandResult load_favorites_command(const CommandArgs& args, const CommandContext& context) {
  const Result<std::vector<Favorite>> favorites = load_favorites();
  if (!favorites) return CommandError{favorites.error().text()};
  // Written by our own writer: bytes that are not UTF-8 reach the page as their text form.
  return CommandResult::serialized(json_text(favorites_json(favorites.value())));
}

CommandResult save_favorites_command(const CommandArgs& args, const CommandContext& context) {
  const Status saved = save_favorites(favorites_from_json(args.record("favs")));
  if (!saved) return CommandError{saved.error().text()};
  return nullptr;
}

}  // namespace tandemix
