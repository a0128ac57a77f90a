// Cursor and selection of the panes, and the removal of rows reported deleted.
import { batch } from "solid-js";
import { placeByPath } from "./keptPlace";
import { followCursor } from "./modes";
import { rawEntries } from "./navigation";
import { appStore, bumpSelectionVersion, pendingDeletes, setAppStore } from "./storeState";
import type { DirEntry, PaneId } from "./storeTypes";

/** Makes `pane` the active pane. */
export function setActivePane(pane: PaneId): void {
  setAppStore("active", pane);
}

function entryAt(pane: PaneId, index: number): DirEntry | undefined {
  const entries = appStore[pane].entries;
  return Number.isInteger(index) && index >= 0 && index < entries.length ? entries[index] : undefined;
}

/** Selects exactly the entry at `index` and puts cursor and anchor there. */
export function selectOnly(pane: PaneId, index: number): void {
  const entry = entryAt(pane, index);
  if (!entry) return;
  setAppStore(pane, { selected: new Set([entry.path]), cursor: index, anchor: index });
  bumpSelectionVersion();
  followCursor(pane);
}

/** Adds the entry at `index` to the selection or removes it; cursor and anchor go there. */
export function toggleSelect(pane: PaneId, index: number): void {
  const entry = entryAt(pane, index);
  if (!entry) return;
  const selected = new Set(appStore[pane].selected);
  if (selected.has(entry.path)) selected.delete(entry.path);
  else selected.add(entry.path);
  setAppStore(pane, { selected, cursor: index, anchor: index });
  bumpSelectionVersion();
}

/** Selects the entries from the anchor (or the cursor) to `index`, both included. */
export function selectRange(pane: PaneId, index: number): void {
  if (!entryAt(pane, index)) return;
  const p = appStore[pane];
  const entries = rawEntries(pane, "entries");
  const from = Math.min(Math.max(p.anchor ?? p.cursor, 0), entries.length - 1);
  const [lo, hi] = from <= index ? [from, index] : [index, from];
  const selected = new Set<string>();
  for (let i = lo; i <= hi; i++) selected.add(entries[i].path);
  setAppStore(pane, { selected, cursor: index });
  bumpSelectionVersion();
}

/** Hides paths reported deleted on network locations from both panes, keeping rows by path. */
export function applyDeletedPaths(paths: readonly string[]): void {
  pendingDeletes.confirm(paths);
  batch(() => {
    for (const pane of ["left", "right"] as const) dropHiddenRows(pane);
  });
  bumpSelectionVersion();
}

function dropHiddenRows(pane: PaneId): void {
  const raw = rawEntries(pane, "entriesRaw");
  const entriesRaw = pendingDeletes.visible(raw);
  if (entriesRaw.length === raw.length) return;

  const old = rawEntries(pane, "entries");
  const entries = pendingDeletes.visible(old);
  const { cursor, anchor, selected } = placeByPath(old, appStore[pane], entries);
  setAppStore(pane, { entriesRaw, entries, cursor, anchor, selected });
  if (appStore.editing?.pane === pane) setAppStore("editing", null);
}
