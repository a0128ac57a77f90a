// Type-ahead over the names of a pane: letters typed within 800 ms of each other form a prefix
// searched from the cursor on; the same letter again steps to the next name that begins with it.
import { rawEntries } from "./navigation";
import { selectOnly } from "./selection";
import { appStore } from "./storeState";
import type { PaneId } from "./storeTypes";

const TYPE_AHEAD_TIMEOUT_MS = 800;

// One buffer for the page, shared by both panes.
let buffer = "";
let lastTyped = -Infinity;

/** Moves the pane's cursor to the next name beginning with what was typed; no match changes nothing. */
export function typeAhead(pane: PaneId, character: string): void {
  const now = Date.now();
  if (now - lastTyped > TYPE_AHEAD_TIMEOUT_MS) buffer = "";
  lastTyped = now;

  const entries = rawEntries(pane, "entries");
  if (entries.length === 0) return;
  const typed = character.toLowerCase();
  const repeat = buffer.length === 1 && buffer === typed;
  if (!repeat) buffer += typed;

  const start = appStore[pane].cursor + (repeat ? 1 : 0);
  for (let i = 0; i < entries.length; i++) {
    const index = (start + i) % entries.length;
    if (entries[index].name.toLowerCase().startsWith(buffer)) {
      selectOnly(pane, index);
      return;
    }
  }
}
