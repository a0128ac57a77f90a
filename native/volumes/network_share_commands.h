#pragma once
// The command bodies of network shares by address and of network bookmarks.

#include "core/command_body.h"

namespace tandemix::volumes {

// mount_network_url {url, allowInsecureLocal} -> the share's folder, or "" when mounted but not
// found; or an "err.network.*" / "err.mount.*" key. Needs DesktopMountHooks in managed state.
CommandResult mount_network_url_command(const CommandArgs& args, const CommandContext& context);
// list_network_bookmarks {} -> list of NetworkBookmarkEntry.
CommandResult list_network_bookmarks_command(const CommandArgs& args, const CommandContext& context);
// remember_network_volume {path} -> null, or a sentence / the system's error text.
CommandResult remember_network_volume_command(const CommandArgs& args, const CommandContext& context);
// remove_network_bookmark {url} -> null, or "Unbekanntes Netzwerk-Lesezeichen" / the writer's error.
CommandResult remove_network_bookmark_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix::volumes
