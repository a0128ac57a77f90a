/*
 * Turns the arguments of the network share and bookmark commands into calls of the functions that
 * do the work, and their results into command answers. Failures become a CommandError with the
 * error's text. Answers that are already JSON text are passed on as serialized, the others are
 * null.
 */
#include "volumes/network_share_commands.h"

#include "platform/desktop_mount.h"
#include "platform/json_write.h"
#include "volumes/bookmark_actions.h"
#include "volumes/share_mount.h"
#include "volumes/share_url_checks.h"

namespace tandemix::volumes {

CommandResult mount_network_url_command(const CommandArgs& args, const CommandContext& context) {
  // Checked before the hooks are looked up, so a bad address gets its own error even where no
  // desktop mounting is available.
  const Result<CheckedShareUrl> share = check_share_url(args.text("url"), args.boolean("allowInsecureLocal"));
  if (!share) return CommandError{share.error().text()};
  // The state pointer may be null; that and missing hooks end in the same error.
  const auto hooks = context.state ? context.state->try_get<DesktopMountHooks>() : nullptr;
  if (!hooks) return CommandError{"err.mount.failed"};
  const Result<std::string> folder = mount_share(share.value(), *hooks);
  if (!folder) return CommandError{folder.error().text()};
  // A GVfs folder name may hold bytes that are not UTF-8: sent in their text form.
  std::string answer;
  append_json_string(answer, folder.value());
  return CommandResult::serialized(std::move(answer));
}

CommandResult list_network_bookmarks_command(const CommandArgs&, const CommandContext&) {
  return CommandResult::serialized(network_bookmarks_json(list_network_bookmarks()));
}

CommandResult remember_network_volume_command(const CommandArgs& args, const CommandContext&) {
  const Status remembered = remember_network_volume(args.text("path"));
  if (!remembered) return CommandError{remembered.error().text()};
  return nullptr;
}

CommandResult remove_network_bookmark_command(const CommandArgs& args, const CommandContext&) {
  const Status removed = remove_network_bookmark(args.text("url"));
  if (!removed) return CommandError{removed.error().text()};
  return nullptr;
}

}  // namespace tandemix::volumes
