// The batch rename's preview: every item's new name with what stands in its way. Planning never
// fails; a problem is the row's error, and rows with errors keep the run from starting.
import type { DirEntry } from "../frame/storeTypes";
import { translate } from "../i18n";
import { applyRenameOp, splitRenameName, type RenameOp } from "./renameOps";

export interface RenamePlanItem {
  src: DirEntry;
  newName: string;
  /** The new name differs from the entry's. */
  changed: boolean;
  error?: string;
}

/** The plan for the items in display order; the n-th item counts n. */
export function planBatchRename(items: readonly DirEntry[], { ops }: { ops: readonly RenameOp[] }): RenamePlanItem[] {
  const rows: RenamePlanItem[] = items.map((src, index) => {
    let { base, ext } = splitRenameName(src.name);
    let error: string | undefined;
    for (const op of ops) {
      const applied = applyRenameOp(base, ext, op, index + 1);
      base = applied.base;
      ext = applied.ext;
      error ??= applied.error;
    }
    const newName = base + ext;
    return error === undefined ? { src, newName, changed: newName !== src.name } : { src, newName, changed: newName !== src.name, error };
  });
  const counts = new Map<string, number>();
  for (const row of rows) counts.set(row.newName, (counts.get(row.newName) ?? 0) + 1);
  for (const row of rows) {
    if (row.error !== undefined) continue;
    if (row.newName === "") row.error = translate("rn.err.empty");
    else if (row.newName.includes("/")) row.error = translate("rn.err.invalidChar");
    else if (counts.get(row.newName)! > 1) row.error = translate("rn.err.dup");
  }
  return rows;
}

/** Rows that change without error, and whether any row has an error. */
export function planSummary(rows: readonly RenamePlanItem[]): { changed: number; total: number; conflicts: boolean } {
  let changed = 0;
  let conflicts = false;
  for (const row of rows) {
    if (row.error !== undefined) conflicts = true;
    else if (row.changed) changed++;
  }
  return { changed, total: rows.length, conflicts };
}
