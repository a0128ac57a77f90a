// Copying and moving entries between folders: the job items, the question about existing
// destinations, the run and the reload of the panes afterwards. Every entry point (keys, drops,
// drags, pasting, the pane's menu) comes through `runCopyMove`.
import { selectedOrCursorEntries } from "../browse/paneSelection";
import { commandBridge } from "../frame/commandBridge";
import { displayName } from "../frame/displayName";
import { objectStorageTransferTarget, remoteStorageTransferTarget } from "../drives/driveResolvers";
import type { CopyItem } from "../frame/transferTypes";
import { errorDialog } from "../frame/modalDialogs";
import { freeCopyName, isSameOrInside, joinPath, lastSegment, targetDirFor, trimTrailingSlashes } from "../frame/pathUtils";
import { appStore, reloadPane } from "../frame/store";
import { otherPane, type PaneId } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { askConflict, type ConflictChoice } from "./conflictQuestion";
import { endJob, forgetCancel, newJobId, showJob } from "./jobControl";

export type CopyKind = "copy" | "move";
/** What to do with destinations that exist: ask the user, or decide without asking. */
export type ConflictPolicy = "ask" | "skip" | "overwrite";
/** An entry to copy or move: at least its path, name and kind. */
export type CopyEntry = Pick<CopyItem, "path" | "name" | "isDir">;

interface JobItem {
  src: string;
  dst: string;
  overwrite: boolean;
}

// From the first check to the reload, this window's flow is busy: another one meanwhile (a drop
// while the question is open) starts nothing.
let flowBusy = false;

function folderOf(entry: CopyEntry): string {
  const path = trimTrailingSlashes(entry.path);
  return trimTrailingSlashes(path.endsWith(entry.name) ? path.slice(0, path.length - entry.name.length) : path);
}

function showFailure(error: unknown): void {
  void errorDialog(translate("common.error", { msg: errorText(error) }));
}

// The items as the user decided about their existing destinations; null when nothing is to run.
// Items that land on the destination folder itself merge into it and are not asked about.
async function settleConflicts(items: JobItem[], destination: string, policy: ConflictPolicy): Promise<JobItem[] | null> {
  const asked = items.filter((item) => item.dst !== destination);
  if (asked.length === 0) return items;
  const existing = await commandBridge.checkConflicts<unknown>(asked);
  const named = new Set(Array.isArray(existing) ? existing.filter((d): d is string => typeof d === "string") : []);
  if (named.size === 0) return items;
  const names = [...named];
  const answer: ConflictChoice =
    policy !== "ask" ? policy : await askConflict(names.length, names.slice(0, 5).map((d) => lastSegment(d) || d));
  switch (answer) {
    case "cancel":
      return null;
    case "skip": {
      const kept = items.filter((item) => !named.has(item.dst));
      return kept.length > 0 ? kept : null;
    }
    case "overwrite":
      return items.map((item) => (named.has(item.dst) ? { ...item, overwrite: true } : item));
    case "rename": {
      const renamed: JobItem[] = [];
      for (const item of items) {
        if (!named.has(item.dst)) renamed.push(item);
        else renamed.push({ ...item, dst: joinPath(destination, await freeCopyName(destination, lastSegment(item.dst))), overwrite: false });
      }
      return renamed;
    }
  }
}

async function copyMoveFlow(kind: CopyKind, entries: CopyEntry[], destination: string, panes: PaneId[], policy: ConflictPolicy) {
  for (const entry of entries) {
    if (entry.isDir && isSameOrInside(entry.path, targetDirFor(entry.name, destination))) {
      void errorDialog(translate("jobs.recursiveTarget", { name: displayName(entry.name) }));
      return;
    }
  }
  const items = entries.map((entry) => ({
    src: entry.path,
    dst: entry.isDir ? targetDirFor(entry.name, destination) : joinPath(destination, entry.name),
    overwrite: false,
  }));
  let runItems: JobItem[] | null;
  try {
    runItems = await settleConflicts(items, destination, policy);
  } catch (error) {
    showFailure(error);
    return;
  }
  if (runItems === null) return;

  const id = newJobId();
  showJob(id, kind, 0);
  try {
    const objectStorage = kind === "copy" ? await objectStorageTransferTarget(runItems).catch(() => undefined) : undefined;
    const remoteStorage = kind === "copy" ? await remoteStorageTransferTarget(runItems) : undefined;
    await commandBridge.runJob(id, kind, runItems, objectStorage, remoteStorage);
  } catch (error) {
    showFailure(error);
  } finally {
    endJob(id);
    forgetCancel(id);
    for (const pane of panes) await reloadPane(pane);
  }
}

/**
 * Copies or moves the entries into the destination folder and reloads the panes afterwards. Does
 * nothing while a job or another copy flow runs, for no entries, or when every entry already lies
 * there; shows its failures itself and never rejects.
 */
export async function runCopyMove(
  kind: CopyKind,
  entries: CopyEntry[],
  destination: string,
  panes: PaneId[] = ["left", "right"],
  policy: ConflictPolicy = "ask",
): Promise<void> {
  if (flowBusy || appStore.job || entries.length === 0) return;
  const folder = trimTrailingSlashes(destination);
  if (entries.every((entry) => folderOf(entry) === folder)) return;
  flowBusy = true;
  try {
    await copyMoveFlow(kind, entries, destination, panes, policy);
  } catch (error) {
    console.error("copy flow failed", error);
  } finally {
    flowBusy = false;
  }
}

/** F5 and F6, and the pane's menu: the active pane's selection (or cursor entry) into the other pane's folder. */
export async function copyMoveToOtherPane(kind: CopyKind): Promise<void> {
  if (appStore.job) return;
  const source = appStore.active;
  const target = otherPane(source);
  const destination = appStore[target].cwd;
  if (!destination) return;
  if (trimTrailingSlashes(appStore[source].cwd) === trimTrailingSlashes(destination)) {
    void errorDialog(translate("jobs.sameSrcDst"));
    return;
  }
  const entries = selectedOrCursorEntries(source);
  if (entries.length === 0) return;
  await runCopyMove(kind, entries, destination, [source, target]);
}
