// What the keyboard does to the active pane beyond cursor moves: open the cursor entry, go up,
// hand entries to the clipboard or to the preview.
import { commandBridge } from "./commandBridge";
import { canGoUp, navigateTo, rawEntries } from "./navigation";
import { appStore } from "./storeState";
import type { DirEntry, PaneId } from "./storeTypes";

/** The entry under the pane's cursor, if any. */
export function cursorEntry(pane: PaneId): DirEntry | undefined {
  const p = appStore[pane];
  return p.entries[p.cursor];
}

/** Opens the cursor entry: a folder in the pane, an application bundle or a file with its program. */
export function openCursorEntry(pane: PaneId): Promise<void> {
  const entry = cursorEntry(pane);
  if (!entry) return Promise.resolve();
  if (entry.isDir && !entry.name.toLowerCase().endsWith(".app")) return navigateTo(pane, entry.path);
  return commandBridge.openDefault(entry.path).then(
    () => {},
    () => {},
  );
}

/** The folder above `path`: "/" for "/", for an empty text and for a name without a folder. */
export function parentPath(path: string): string {
  if (path === "" || path === "/") return "/";
  const p = path.endsWith("/") ? path.slice(0, -1) : path;
  const cut = p.lastIndexOf("/");
  return cut <= 0 ? "/" : p.slice(0, cut);
}

/** Shows the folder above the pane's folder, recording history; nothing at a root. */
export function goUp(pane: PaneId): Promise<void> {
  if (!canGoUp(pane)) return Promise.resolve();
  const cwd = appStore[pane].cwd;
  const parent = parentPath(cwd);
  return parent === cwd ? Promise.resolve() : navigateTo(pane, parent);
}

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

/** The paths of `selectedOrCursorEntries`. */
export function selectedOrCursorPaths(pane: PaneId): string[] {
  return selectedOrCursorEntries(pane).map((entry) => entry.path);
}

/** Puts the pane's selection (or cursor entry) on the clipboard as files; a failure is only logged. */
export function copyPathsToClipboard(pane: PaneId): Promise<void> {
  const paths = selectedOrCursorPaths(pane);
  if (paths.length === 0) return Promise.resolve();
  return commandBridge.clipboardWriteFiles(paths).then(
    () => {},
    (error) => console.error("clipboardWriteFiles failed", error),
  );
}

/** Shows the cursor entry in the quick preview; failures are ignored. */
export function quickLookCursor(pane: PaneId): Promise<void> {
  const entry = cursorEntry(pane);
  if (!entry) return Promise.resolve();
  return commandBridge.quickLook(entry.path).then(
    () => {},
    () => {},
  );
}

/** Opens a terminal in the pane's folder (none while the pane shows no folder); a failure is only logged. */
export function openTerminalInPane(pane: PaneId): Promise<void> {
  const cwd = appStore[pane].cwd;
  if (cwd === "") return Promise.resolve();
  return commandBridge.openTerminal(cwd).then(
    () => {},
    (error) => console.error("openTerminal failed", error),
  );
}
