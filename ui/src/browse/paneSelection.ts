// The entries a file operation of a pane acts on.
import { rawEntries } from "../frame/navigation";
import { appStore } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";

/** The selected entries in display order; else the cursor entry alone; else none. */
export function selectedOrCursorEntries(pane: PaneId): DirEntry[] {
  const { selected, cursor } = appStore[pane];
  const entries = rawEntries(pane, "entries");
  if (selected.size > 0) {
    const chosen = entries.filter((entry) => selected.has(entry.path));
    if (chosen.length > 0) return chosen;
  }
  const atCursor = entries[cursor];
  return atCursor ? [atCursor] : [];
}
