// Sort order, filter and the switches of the window: hidden files, bars, compare and follow mode.
import { unwrap } from "solid-js/store";
import { canonicalPath, navigateTo, rawEntries, reloadBothPanes } from "./navigation";
import { filterEntries, sortEntries } from "./sorting";
import { appStore, bumpSelectionVersion, setAppStore } from "./storeState";
import { otherPane, type DirEntry, type PaneId, type SortKey } from "./storeTypes";

const FOLLOW_DELAY_MS = 60;

/** Sorts the pane by `key`: ascending, or descending when it already is ascending by `key`. */
export function sortBy(pane: PaneId, key: SortKey): void {
  const p = appStore[pane];
  const sortDir = p.sortKey === key && p.sortDir === "asc" ? "desc" : "asc";
  const entriesRaw = sortEntries(rawEntries(pane), key, sortDir);
  setAppStore(pane, { sortKey: key, sortDir, entriesRaw, entries: filterEntries(entriesRaw, p.filter), cursor: 0 });
  bumpSelectionVersion();
}

/** Shows only the entries whose name contains `text`; the selection keeps what is still shown. */
export function setFilter(pane: PaneId, text: string): void {
  const entries = filterEntries(rawEntries(pane), text);
  const shown = new Set(entries.map((e) => e.path));
  const selected = new Set([...appStore[pane].selected].filter((path) => shown.has(path)));
  setAppStore(pane, { filter: text, entries, selected, cursor: 0, anchor: null });
  bumpSelectionVersion();
}

/** Shows or hides hidden entries and lists both panes again. */
export function toggleHidden(): Promise<void> {
  setAppStore("showHidden", (v) => !v);
  return reloadBothPanes();
}

export function toggleSidebar(): void {
  setAppStore("sidebarVisible", (v) => !v);
}

export function togglePreview(): void {
  setAppStore("previewVisible", (v) => !v);
}

export function toggleHelpBar(): void {
  setAppStore("helpVisible", (v) => !v);
}

export function toggleCompareMode(): void {
  setAppStore("compareMode", (v) => !v);
}

let pendingFollow: ReturnType<typeof setTimeout> | undefined;

function cancelFollow(): void {
  if (pendingFollow !== undefined) clearTimeout(pendingFollow);
  pendingFollow = undefined;
}

/** Switches follow mode; switching it on follows the active pane's cursor at once. */
export function toggleFollowMode(): void {
  setAppStore("followMode", (v) => !v);
  if (appStore.followMode) followCursor(appStore.active);
  else cancelFollow();
}

function shows(pane: PaneId, path: string): boolean {
  return canonicalPath(appStore[pane].cwd) === canonicalPath(path);
}

/** In follow mode, opens the folder under the pane's cursor in the other pane after a short pause. */
export function followCursor(pane: PaneId): void {
  if (!appStore.followMode) return;
  const p = appStore[pane];
  const entry = p.entries[p.cursor];
  if (!entry || !entry.isDir || entry.name.toLowerCase().endsWith(".app")) return;
  const other = otherPane(pane);
  if (shows(other, entry.path)) return;
  const path = entry.path;
  cancelFollow();
  pendingFollow = setTimeout(() => {
    pendingFollow = undefined;
    if (!appStore.followMode) return;
    const now = appStore[pane];
    if (now.entries[now.cursor]?.path !== path || shows(other, path)) return;
    void navigateTo(other, path, { recordHistory: false });
  }, FOLLOW_DELAY_MS);
}

// First entry of each name in a listing, built once per listing array.
const byNameCache = new WeakMap<readonly DirEntry[], Map<string, DirEntry>>();

function byName(entries: readonly DirEntry[]): Map<string, DirEntry> {
  let map = byNameCache.get(entries);
  if (!map) {
    map = new Map();
    for (const e of entries) if (!map.has(e.name)) map.set(e.name, e);
    byNameCache.set(entries, map);
  }
  return map;
}

/** How `entry` compares with the same name in the other pane: "same", "diff", "only"; null when off. */
export function compareStatus(pane: PaneId, entry: DirEntry): "same" | "diff" | "only" | null {
  if (!appStore.compareMode) return null;
  const twin = byName(unwrap(appStore[otherPane(pane)].entriesRaw)).get(entry.name);
  if (!twin || twin.isDir !== entry.isDir) return "only";
  if (entry.isDir) return "same";
  return twin.size === entry.size && Math.abs(twin.mtime - entry.mtime) < 2 ? "same" : "diff";
}
