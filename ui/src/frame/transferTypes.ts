// What a copy, a move or a drag carries and where it lands; shared by the frame's drop handling,
// the panes' mouse drags and the copy flow.
import type { DirEntry, PaneId } from "./storeTypes";

/** A drop target: the pane under the pointer and the folder row there, if any. */
export interface DropTarget {
  pane: PaneId;
  folderIdx: number | null;
}

export type DropEffect = "copy" | "move";

/** An entry handed to a copy or move: at least its path, name and kind. */
export type CopyItem = Pick<DirEntry, "path" | "name" | "isDir" | "isSymlink" | "size" | "mtime" | "ext" | "hidden">;

/** A mouse drag inside the window: the pane it started in and what it carries. */
export interface MouseDragRecord {
  srcPane: PaneId;
  items: DirEntry[];
}
