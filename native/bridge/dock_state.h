#pragma once
// What the bridge keeps of the Dock badge and the Dock item: the badge label (also sent to the
// desktop's docks, see launcher_entry.h) and the item's title and callback. Main thread only.

#include <optional>
#include <string>

#include "bridge/tx_bridge.h"

namespace tandemix::bridge {

// The badge as last set; none when removed or never set.
std::optional<std::string> dock_badge();

// The Dock item's title as it would be shown: the stored title, or "New Window" without one.
std::string dock_item_title();

// Chooses the Dock item: calls the stored callback, when there is one.
void choose_dock_item();

}  // namespace tandemix::bridge
