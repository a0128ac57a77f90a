// Pane navigation: which folder a pane shows, its listing, its back history and its watch.
import { unwrap } from "solid-js/store";
import { errorText } from "../i18n";
import { commandBridge } from "./commandBridge";
import { placeByPath, type PanePlace } from "./keptPlace";
import { filterEntries, sortEntries } from "./sorting";
import {
  appStore,
  bumpSelectionVersion,
  navigationGeneration,
  nextNavigationGeneration,
  pendingDeletes,
  setAppStore,
} from "./storeState";
import type { DirEntry, PaneId } from "./storeTypes";

const HISTORY_LIMIT = 100;
const DATA_VOLUME_PREFIX = "/System/Volumes/Data/";

export interface NavigateOptions {
  /** Use this root (null: none) instead of working one out. */
  navigationRoot?: string | null;
  /** Set this history position instead of recording history. */
  historyIndex?: number;
  /** false: leave the history alone. */
  recordHistory?: boolean;
}

/** The path without trailing slashes and without the data-volume prefix, for comparisons. */
export function canonicalPath(path: string): string {
  let end = path.length;
  while (end > 1 && path.charCodeAt(end - 1) === 47 /* "/" */) end--;
  const p = path.slice(0, end);
  return p.startsWith(DATA_VOLUME_PREFIX) ? p.slice(DATA_VOLUME_PREFIX.length - 1) : p;
}

function isSameOrBelow(path: string, base: string): boolean {
  return path === base || path.startsWith(base.endsWith("/") ? base : base + "/");
}

/** Records `path` at the pane's history position, dropping the entries ahead of it. */
export function pushHistory(pane: PaneId, path: string): void {
  const { history, historyIndex } = appStore[pane];
  if (historyIndex >= 0 && history[historyIndex] === path) return;
  const next = history.slice(0, historyIndex + 1);
  next.push(path);
  const kept = next.slice(-HISTORY_LIMIT);
  setAppStore(pane, { history: kept, historyIndex: kept.length - 1 });
}

/** Copies the pane's folder, history, sort order and filter into its active tab. */
export function saveTabState(pane: PaneId): void {
  const p = appStore[pane];
  setAppStore("tabs", pane, appStore.activeTab[pane], {
    cwd: p.cwd,
    history: p.history.slice(),
    historyIndex: p.historyIndex,
    sortKey: p.sortKey,
    sortDir: p.sortDir,
    filter: p.filter,
  });
}

// Listed entries are records that are replaced, never changed in place. A prototype of their own
// keeps the store from wrapping each of them in a proxy and from walking all of them on every
// write: for a folder of 100,000 entries that walk alone takes most of a second.
class ListedEntry {}

function asListedEntries(entries: DirEntry[]): DirEntry[] {
  for (const entry of entries) {
    if (Object.getPrototypeOf(entry) === Object.prototype) Object.setPrototypeOf(entry, ListedEntry.prototype);
  }
  return entries;
}

// Answers `undefined` once the navigation has been superseded.
type Current = () => boolean;

async function nearestExistingFolder(path: string, current: Current): Promise<string | undefined> {
  try {
    let p = path;
    while (p !== "/" && !(await commandBridge.pathExists(p))) {
      if (!current()) return undefined;
      const cut = p.lastIndexOf("/");
      p = cut <= 0 ? "/" : p.slice(0, cut);
    }
    if (!current()) return undefined;
    if (p === "/" && !(await commandBridge.pathExists("/"))) {
      if (!current()) return undefined;
      p = await commandBridge.homeDir();
    }
    return current() ? p : undefined;
  } catch {
    return current() ? path : undefined;
  }
}

async function lookUpRoot(pane: PaneId, path: string, options: NavigateOptions): Promise<string | null | undefined> {
  if (options.navigationRoot !== undefined) return options.navigationRoot;
  const known = appStore[pane].navigationRoot;
  if (known && isSameOrBelow(canonicalPath(path), canonicalPath(known))) return known;
  try {
    return (await commandBridge.navigationRoot(path)) ?? undefined;
  } catch {
    return undefined;
  }
}

/** Shows `path` in the pane; completes when the pane shows the result and never rejects. */
export async function navigateTo(pane: PaneId, path: string, options: NavigateOptions = {}): Promise<void> {
  const generation = nextNavigationGeneration(pane);
  const current: Current = () => navigationGeneration(pane) === generation;
  setAppStore(pane, { loading: true, error: null });
  try {
    await navigate(pane, path, options, current);
  } catch (error) {
    // An answer of the wrong shape: the pane keeps what it shows, with the reason.
    if (current()) setAppStore(pane, { loading: false, skipped: 0, error: errorText(error) });
  }
}

async function navigate(pane: PaneId, path: string, options: NavigateOptions, current: Current): Promise<void> {
  let isNetwork = false;
  try {
    isNetwork = (await commandBridge.pathIsNetwork(path)) === true;
  } catch {
    isNetwork = false;
  }
  if (!current()) return;
  setAppStore(pane, "isNetwork", isNetwork);

  let target = path;
  if (!isNetwork) {
    const found = await nearestExistingFolder(path, current);
    if (found === undefined) return;
    target = found;
  }

  const root = await lookUpRoot(pane, target, options);
  if (!current()) return;

  const showHidden = appStore.showHidden;
  const snapshot = pendingDeletes.beginListing();
  let listing;
  try {
    listing = await commandBridge.listDir(target, showHidden);
  } catch (error) {
    if (!current()) return;
    return listingFailed(pane, target, root, isNetwork, options, error, current);
  }
  if (!current()) return;

  const remaining = pendingDeletes.reconcile(target, listing.entries, snapshot, showHidden);
  if (remaining === null) return navigateTo(pane, path, options);

  const { sortKey, sortDir, filter } = appStore[pane];
  const entriesRaw = sortEntries(asListedEntries(remaining), sortKey, sortDir);
  const entries = filterEntries(entriesRaw, filter);
  showListing(pane, target, entriesRaw, entries, root, listing.skipped ?? 0, placeAfterListing(pane, target, entries));

  if (options.historyIndex !== undefined) setAppStore(pane, "historyIndex", options.historyIndex);
  else if (options.recordHistory !== false) pushHistory(pane, target);

  saveTabState(pane);
  bumpSelectionVersion();
  if (current()) commandBridge.watchPath(pane, target).catch(() => {});
}

const freshPlace = (): PanePlace & { selected: Set<string> } => ({ cursor: 0, anchor: null, selected: new Set() });

// A new listing of the folder the pane already shows (a reload, a change on disk) keeps the
// user's place by path: the next key must act on the rows the user chose, not on row 0.
function placeAfterListing(pane: PaneId, target: string, entries: readonly DirEntry[]) {
  const shown = appStore[pane];
  if (shown.cwd === "" || canonicalPath(shown.cwd) !== canonicalPath(target)) return freshPlace();
  return placeByPath(rawEntries(pane, "entries"), shown, entries);
}

function showListing(
  pane: PaneId,
  cwd: string,
  entriesRaw: DirEntry[],
  entries: DirEntry[],
  navigationRoot: string | null | undefined,
  skipped: number,
  place: PanePlace & { selected: Set<string> } = freshPlace(),
): void {
  setAppStore(pane, {
    cwd,
    entriesRaw,
    entries,
    cursor: place.cursor,
    selected: place.selected,
    anchor: place.anchor,
    navigationRoot,
    loading: false,
    skipped,
  });
}

async function listingFailed(
  pane: PaneId,
  path: string,
  root: string | null | undefined,
  isNetwork: boolean,
  options: NavigateOptions,
  error: unknown,
  current: Current,
): Promise<void> {
  if (isNetwork && typeof options.navigationRoot === "string") {
    // A drive's own folder stays open, empty, with the reason shown.
    showListing(pane, path, [], [], options.navigationRoot, 0);
    setAppStore(pane, "error", errorText(error));
    saveTabState(pane);
    bumpSelectionVersion();
    return;
  }
  if (isNetwork) {
    let home: string | null = null;
    try {
      home = await commandBridge.homeDir();
    } catch {
      home = null;
    }
    if (!current()) return;
    if (home && home !== path) return navigateTo(pane, home, options);
  }
  setAppStore(pane, { loading: false, skipped: 0, error: errorText(error) });
}

/** Lists the pane's folder again without a history entry; nothing before its first listing. */
export function reloadPane(pane: PaneId): Promise<void> {
  // An empty folder text would be walked up to "/" while start-up is still listing home.
  if (appStore[pane].cwd === "") return Promise.resolve();
  return navigateTo(pane, appStore[pane].cwd, { recordHistory: false });
}

/** Reloads both panes in parallel. */
export async function reloadBothPanes(): Promise<void> {
  await Promise.all([reloadPane("left"), reloadPane("right")]);
}

/** Moves every pane showing `path` or a folder inside it up to a folder that still exists. */
export async function leavePath(path: string): Promise<void> {
  for (const pane of ["left", "right"] as const) {
    const cwd = appStore[pane].cwd;
    if (cwd !== path && !cwd.startsWith(path + "/")) continue;
    try {
      await commandBridge.unwatchPane(pane);
    } catch {
      // The watch ends with the folder anyway.
    }
    await navigateTo(pane, cwd, { recordHistory: false });
  }
}

/** Goes one step back in the pane's history; nothing at the first entry. */
export function goBack(pane: PaneId): Promise<void> {
  const { history, historyIndex } = appStore[pane];
  if (historyIndex <= 0) return Promise.resolve();
  return navigateTo(pane, history[historyIndex - 1], { recordHistory: false, historyIndex: historyIndex - 1 });
}

/** True when the pane's folder has a parent the pane may go to. */
export function canGoUp(pane: PaneId): boolean {
  const cwd = canonicalPath(appStore[pane].cwd);
  if (cwd === "" || cwd === "/") return false;
  const root = appStore[pane].navigationRoot;
  return !root || cwd !== canonicalPath(root);
}

/** The pane's entries as plain data (for work over many rows). */
export function rawEntries(pane: PaneId, which: "entries" | "entriesRaw" = "entriesRaw"): DirEntry[] {
  return unwrap(appStore[pane][which]);
}
