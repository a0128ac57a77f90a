#pragma once
// The commands of files dragged out of the program: the drag image, the promise drag and the
// page's answer to a promised file, and the hand-over of each requested file to the page.

#include <cstdint>

#include "core/command_body.h"

namespace tandemix {

// drag_icon_path {} -> the path of "tandemix_drag.png" in the user's temporary folder; its
// error when it cannot be made ("File exists (os error 17)" for anything else at that name).
CommandResult drag_icon_path_command(const CommandArgs& args, const CommandContext& context);

// start_promise_drag {paths} -> null once a drag started, which never happens here: "no paths",
// "no window", else "file promise drags are not available on this system".
CommandResult start_promise_drag_command(const CommandArgs& args, const CommandContext& context);

// resolve_promise_drop {id, action} -> null once the drop is completed; "invalid action: <text>"
// for an action other than "overwrite", "cancel" and "keep_both"; "unknown drop id".
CommandResult resolve_promise_drop_command(const CommandArgs& args, const CommandContext& context);

// The drop callback: emits "tandemix://promise-drop" {id, src, dest} to every window; nothing
// (the drop stays waiting) before the application handle is set or for a missing text.
void on_promise_drop(std::uint64_t id, const char* src, const char* dest);

}  // namespace tandemix
