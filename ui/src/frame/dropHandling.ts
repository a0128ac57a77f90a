// Files dragged in from other applications: the shell reports positions in physical pixels; the
// frame finds the pane (and folder row) under them, shows the drop target and copies on a drop.
import { setDropEffect, setDropTarget } from "../browse/dropIndicator";
import { runCopyMove } from "../jobs/copyMove";
import { appStore } from "./store";
import type { PaneId } from "./storeTypes";
import type { CopyItem, DropTarget } from "./transferTypes";

export interface ShellDragPayload {
  paths?: string[];
  position?: { x: number; y: number };
}

/** The pane and folder row under the point (logical page pixels), or null over no file pane. */
export function hitTestPane(x: number, y: number): DropTarget | null {
  const hit = typeof document.elementFromPoint === "function" ? document.elementFromPoint(x, y) : null;
  const paneElement = hit?.closest(".pane");
  if (!paneElement) return null;
  const position = Array.from(document.querySelectorAll(".panes > .pane")).indexOf(paneElement);
  if (position < 0) return null;
  const pane: PaneId = position === 0 ? "left" : "right";
  const row = hit!.closest(".row");
  // A row without a number names no row: Number("") and Number(null) would read as row 0.
  const attribute = row?.getAttribute("data-index")?.trim();
  const index = attribute ? Number(attribute) : NaN;
  const entry = Number.isInteger(index) ? appStore[pane].entries[index] : undefined;
  return { pane, folderIdx: entry?.isDir ? index : null };
}

/** The shell's physical position in logical page pixels. */
export function logicalPosition(position: { x: number; y: number }): { x: number; y: number } {
  const ratio = window.devicePixelRatio || 1;
  return { x: position.x / ratio, y: position.y / ratio };
}

function targetOf(payload: ShellDragPayload | null | undefined): DropTarget | null {
  const position = payload?.position;
  if (!position || !Number.isFinite(position.x) || !Number.isFinite(position.y)) return null;
  const point = logicalPosition(position);
  return hitTestPane(point.x, point.y);
}

/** drag-enter and drag-over: shows a copy onto the pane under the pointer. */
export function handleShellDragOver(payload: ShellDragPayload | null): void {
  setDropEffect("copy");
  setDropTarget(targetOf(payload));
}

/** drag-leave: clears the indicators. */
export function handleShellDragLeave(): void {
  setDropTarget(null);
  setDropEffect(null);
}

/** The item a dropped path becomes: a file, named by its last segment. */
export function droppedItem(path: string): CopyItem {
  const name = path.slice(path.lastIndexOf("/") + 1) || path;
  return { path, name, isDir: false, isSymlink: false, size: 0, mtime: 0, ext: "", hidden: false };
}

/** Where a drop on the target copies to: the folder row's path, else the pane's folder. */
export function dropDestination(target: DropTarget): string {
  const pane = appStore[target.pane];
  const row = target.folderIdx === null ? undefined : pane.entries[target.folderIdx];
  return row?.isDir ? row.path : pane.cwd;
}

/** drop: copies the dropped paths into the pane (or folder row) under the pointer. */
export function handleShellDrop(payload: ShellDragPayload | null): Promise<unknown> | undefined {
  const target = targetOf(payload);
  handleShellDragLeave();
  if (!target) return undefined;
  const destination = dropDestination(target);
  const paths = Array.isArray(payload?.paths) ? payload!.paths.filter((p) => typeof p === "string" && p !== "") : [];
  if (!destination || paths.length === 0) return undefined;
  return runCopyMove("copy", paths.map(droppedItem), destination, [target.pane]);
}
