/*
 * Connects the page's commands to the listing, path and watcher functions: the bodies read their
 * arguments by name, make the call and answer with a value, null or a CommandError. Listings share
 * a pool of slots, and the two watcher commands share the WatcherManager from the context.
 */
#include "browse/browse_commands.h"

#include "browse/list_dir.h"
#include "browse/listing_slots.h"
#include "browse/path_queries.h"
#include "browse/watcher_manager.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "volumes/network_path.h"

namespace tandemix {

CommandResult list_dir_command(const CommandArgs& args, const CommandContext& context) {
  // Held until the page has the answer, so memory follows the listings being shown.
  auto slot = listing_slots().acquire();
  // Declared outside the block so that the listing's entries are freed when it closes and only the
  // text is left.
  std::string text;
  {
    const auto listing = list_dir(args.text("path"), args.boolean("showHidden"));
    if (!listing.ok()) return CommandError{listing.error().text()};
    // In columns, written straight from the entries; the page's bridge expands them.
    text = serialize_dir_listing_columns(listing.value());
  }
  // The size has to be taken before the next line moves the text away.
  slot->set_answer_bytes(text.size());
  return CommandResult::serialized(std::move(text), std::move(slot));
}

CommandResult path_exists_command(const CommandArgs& args, const CommandContext& context) {
  return path_exists(args.text("path"));
}

CommandResult path_is_network_command(const CommandArgs& args, const CommandContext& context) {
  return volumes::is_network_path(expand_tilde(args.text("path")), volumes::read_mount_table());
}

CommandResult navigation_root_command(const CommandArgs& args, const CommandContext& context) {
  const auto root = navigation_root(args.text("path"));
  // Having no root is a normal answer, not an error.
  if (!root) return nullptr;
  return *root;
}

CommandResult home_dir_command(const CommandArgs& args, const CommandContext& context) {
  const auto home = home_dir();
  // A missing and an empty home folder give the same error, so the page never gets an empty path.
  if (!home || home->empty()) return CommandError{"Home-Verzeichnis nicht gefunden"};
  return *home;
}

CommandResult watch_path_command(const CommandArgs& args, const CommandContext& context) {
  const auto error = watch_path(context.get<WatcherManager>(), *context.app, args.text("paneId"),
                                args.text("path"));
  // A value here is the error text; none means the watch is set.
  if (error) return CommandError{*error};
  return nullptr;
}

CommandResult unwatch_pane_command(const CommandArgs& args, const CommandContext& context) {
  unwatch_pane(context.get<WatcherManager>(), args.text("paneId"));
  return nullptr;
}

}  // namespace tandemix
