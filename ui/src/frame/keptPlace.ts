// Where cursor, anchor and selection stand when a pane's rows change under them without the
// pane leaving its folder: on the same paths while these are still shown.
import type { DirEntry } from "./storeTypes";

export interface PanePlace {
  cursor: number;
  anchor: number | null;
  selected: ReadonlySet<string>;
}

/**
 * The place of `before` (indices into `oldRows`) carried over to `newRows`: the cursor on the
 * same path, else on the same index limited to the new last row (0 for no rows); the anchor on
 * its path, else null; the selection keeps the paths still shown.
 */
export function placeByPath(oldRows: readonly DirEntry[], before: PanePlace, newRows: readonly DirEntry[]): PanePlace & { selected: Set<string> } {
  const indexOf = new Map<string, number>();
  newRows.forEach((entry, i) => {
    if (!indexOf.has(entry.path)) indexOf.set(entry.path, i);
  });
  const cursorPath = oldRows[before.cursor]?.path;
  const cursor =
    cursorPath !== undefined && indexOf.has(cursorPath)
      ? indexOf.get(cursorPath)!
      : Math.max(0, Math.min(before.cursor, newRows.length - 1));
  const anchorPath = before.anchor === null ? undefined : oldRows[before.anchor]?.path;
  const anchor = anchorPath !== undefined && indexOf.has(anchorPath) ? indexOf.get(anchorPath)! : null;
  const selected = new Set([...before.selected].filter((path) => indexOf.has(path)));
  return { cursor, anchor, selected };
}
