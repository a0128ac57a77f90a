// The status bar's figures and texts: counts and sizes of the active pane's visible entries.
import type { DirEntry } from "../frame/storeTypes";
import { formatEntrySize } from "./entryFormat";

/** Bytes as the status bar writes them: "1023 B", "1.5 KB", "15 KB", "1.0 MB", up to TB (as the rows do). */
export function statusSizeText(bytes: number): string {
  return formatEntrySize(bytes, false);
}

export interface StatusCounts {
  /** Entries shown (after the filter). */
  visible: number;
  /** Shown entries that are selected. */
  selected: number;
  /** Bytes of the selected shown entries that are not folders. */
  selectedBytes: number;
}

/** Counts the shown entries and the selected ones among them in one pass. */
export function statusCounts(entries: readonly DirEntry[], selected: ReadonlySet<string>): StatusCounts {
  let count = 0;
  let bytes = 0;
  if (selected.size > 0) {
    for (let i = 0; i < entries.length; i++) {
      const entry = entries[i];
      if (!selected.has(entry.path)) continue;
      count++;
      if (!entry.isDir) bytes += entry.size;
    }
  }
  return { visible: entries.length, selected: count, selectedBytes: bytes };
}
