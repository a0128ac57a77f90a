// Synchronising one folder into another: opening the dialog, making the preview in the
// background, changing options, and carrying the preview out with copy jobs and deletions.
import { selectedOrCursorEntries } from "../browse/paneSelection";
import {
  objectStorageDeleteTarget,
  objectStorageTransferTarget,
  remoteDeleteTarget,
  remoteStorageTransferTarget,
} from "../drives/driveResolvers";
import { saveSyncProfile, syncProfiles } from "../drives/profileStores";
import { commandBridge } from "../frame/commandBridge";
import { errorDialog } from "../frame/modalDialogs";
import { isSameOrInside, joinPath, lastSegment, targetDirFor, trimTrailingSlashes } from "../frame/pathUtils";
import { appStore, navigateTo, reloadPane, setAppStore } from "../frame/store";
import { otherPane, type PaneId } from "../frame/storeTypes";
import { showTrashMarkerAlert } from "../frame/trashMarkers";
import { errorText, translate } from "../i18n";
import { endJob, forgetCancel, newJobId, showJob, wasCancelled } from "./jobControl";
import {
  ignorePatternList,
  maxFileSizeBytes,
  syncDialogState as S,
  wholeMegabytes,
  type SyncMode,
  type SyncPreviewEntry,
} from "./syncDialogState";

const errorMessage = (error: unknown) => translate("common.error", { msg: errorText(error) });

/** Opens the dialog for a source and a receiving folder with every option at its start; nothing while a job or a preview runs. */
export function openSyncDialog(src: string, dst: string, srcName: string, target: PaneId): void {
  if (appStore.job || S.busy()) return;
  S.setMode("oneWay");
  S.setDeleteExtra(false);
  S.setVerifyChecksums(false);
  S.setMaxFileSizeMb(0);
  S.setIgnoreText("");
  S.setLoadedProfileId(null);
  S.setItems([]);
  S.setConflictChoices({});
  S.setReady(false);
  S.setDestinationIsNetwork(false);
  S.setTarget({ src, dst, srcName, target });
}

/** The pane's menu: the active pane's folder (first selected, else the cursor entry) into a folder of its name in the other pane. */
export function syncFolderToOtherPane(): void {
  const source = appStore.active;
  const other = otherPane(source);
  if (appStore.job || !appStore[other].cwd) return;
  const entry = selectedOrCursorEntries(source)[0];
  if (!entry?.isDir) {
    void errorDialog(translate("sync.selectFolder"));
    return;
  }
  openSyncDialog(entry.path, targetDirFor(entry.name, appStore[other].cwd), entry.name, other);
}

/** The sync centre's arrows: the other pane's folder towards `side` (navigation, or the dialog in merge mode). */
export async function syncTowards(side: PaneId): Promise<void> {
  const source = appStore[otherPane(side)].cwd;
  if (!source) return;
  if (appStore.syncMode !== "merge") {
    await navigateTo(side, source);
    return;
  }
  const folder = appStore[side].cwd;
  if (!folder || trimTrailingSlashes(folder) === trimTrailingSlashes(source)) return;
  const name = lastSegment(source);
  openSyncDialog(source, targetDirFor(name, folder), name, side);
}

// ── Options: each but deleteExtra makes the preview stale ─────────────────

export function setSyncMode(mode: SyncMode): void {
  S.setMode(mode);
  S.setReady(false);
}

export function setSyncVerifyChecksums(on: boolean): void {
  S.setVerifyChecksums(on);
  S.setReady(false);
}

export function setSyncIgnoreText(text: string): void {
  S.setIgnoreText(text);
  S.setReady(false);
}

export function setSyncMaxFileSizeMb(value: unknown): void {
  S.setMaxFileSizeMb(wholeMegabytes(value));
  S.setReady(false);
}

/** Ticks deletions; the preview stays valid (it always lists them), a loaded profile keeps the choice at once. */
export function setSyncDeleteExtra(on: boolean): void {
  S.setDeleteExtra(on);
  const profile = syncProfiles().find((p) => p.id === S.loadedProfileId());
  if (profile) saveSyncProfile({ ...profile, deleteExtra: on });
}

/** Chooses the side that wins a conflict of a two-way preview. */
export function setConflictChoice(rel: string, side: "skip" | "left" | "right"): void {
  S.setConflictChoices({ ...S.conflictChoices(), [rel]: side });
}

// ── Preview ────────────────────────────────────────────────────────────────

function validEntries(answer: unknown): SyncPreviewEntry[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (e): e is SyncPreviewEntry =>
      typeof e === "object" && e !== null && typeof e.rel === "string" && typeof e.action === "string" &&
      typeof e.isDir === "boolean" && typeof e.size === "number",
  );
}

/** Makes the preview for the open dialog in the background; an older preview's answer is dropped. */
export async function runSyncPreview(): Promise<void> {
  const target = S.target();
  if (!target) return;
  const generation = ++S.generation;
  const id = "preview-" + newJobId();
  S.runningPreviewId = id;
  S.setReady(false);
  S.setBusy(true);
  const twoWay = S.mode() === "twoWay";
  try {
    const patterns = ignorePatternList();
    const limit = maxFileSizeBytes();
    const answer = twoWay
      ? await commandBridge.syncTwoWayPreview(id, target.src, target.dst, patterns, S.verifyChecksums(), limit)
      : await commandBridge.syncPreview(id, target.src, target.dst, true, patterns, S.verifyChecksums(), limit);
    if (generation !== S.generation) return;
    // The source itself, when the receiving folder holds it, is never offered for deletion.
    const entries = validEntries(answer).filter(
      (e) => e.action !== "delete" || !isSameOrInside(joinPath(target.dst, e.rel), target.src),
    );
    // Deletions on a network location are permanent; the prompt says so.
    const network =
      !twoWay && entries.some((e) => e.action === "delete")
        ? await commandBridge.pathIsNetwork(target.dst).then((yes) => yes === true, () => false)
        : false;
    if (generation !== S.generation) return;
    S.setItems(entries);
    S.setConflictChoices(Object.fromEntries(entries.filter((e) => e.action === "conflict").map((e) => [e.rel, "skip"])));
    S.setDestinationIsNetwork(network);
    S.setReady(true);
  } catch (error) {
    if (generation !== S.generation) return;
    void errorDialog(errorMessage(error));
    closeSyncDialog();
  } finally {
    if (S.runningPreviewId === id) S.runningPreviewId = null;
    if (generation === S.generation) S.setBusy(false);
  }
}

/** Closes the dialog from any state; a running preview is cancelled and its answer dropped. */
export function closeSyncDialog(): void {
  S.generation++;
  const running = S.runningPreviewId;
  S.runningPreviewId = null;
  if (running) commandBridge.cancelJob(running).catch(() => {});
  S.setTarget(null);
  S.setItems([]);
  S.setReady(false);
  S.setBusy(false);
}

// ── Carrying out ──────────────────────────────────────────────────────────

/** The paths that no longer exist (nothing at all there, not even a link): check_conflicts names those that do. */
async function gonePaths(paths: string[]): Promise<Set<string>> {
  const present = await commandBridge.checkConflicts<unknown>(paths.map((p) => ({ src: p, dst: p, overwrite: false })));
  if (!Array.isArray(present)) return new Set();
  return new Set(paths.filter((p) => !present.includes(p)));
}

/**
 * Copies the lines with overwrite. A line whose source has gone since the preview counts as
 * done: the run stops at it, so the lines after it run again on their own.
 */
async function copyRun(id: string, lines: SyncPreviewEntry[], from: string, to: string): Promise<void> {
  let items = lines.map((e) => ({ src: joinPath(from, e.rel), dst: joinPath(to, e.rel), overwrite: true }));
  while (items.length > 0) {
    showJob(id, "copy", items.length);
    const objectStorage = await objectStorageTransferTarget(items).catch(() => undefined);
    try {
      await commandBridge.runJob(id, "copy", items, objectStorage, await remoteStorageTransferTarget(items));
      return;
    } catch (error) {
      const text = errorText(error);
      const failed = items.findIndex((item) => text.startsWith(item.src + ": "));
      const gone = failed < 0 ? false : await gonePaths([items[failed].src]).then((g) => g.size > 0, () => false);
      if (!gone || wasCancelled(id)) throw error;
      items = items.slice(failed + 1);
    }
  }
}

async function deleteRun(id: string, lines: SyncPreviewEntry[], dst: string): Promise<void> {
  const paths = lines.map((e) => joinPath(dst, e.rel));
  const network = await commandBridge.pathIsNetwork(dst).then((yes) => yes === true, () => false);
  showJob(id, "delete", network ? 0 : paths.length);
  if (network) {
    // Paths already gone count as deleted there.
    const folders = lines.filter((e) => e.isDir).map((e) => joinPath(dst, e.rel));
    const objectStorage = await objectStorageDeleteTarget(paths, folders).catch(() => undefined);
    const remoteStorage = objectStorage ? undefined : await remoteDeleteTarget(paths).catch(() => undefined);
    await commandBridge.runNetworkDelete(id, paths, objectStorage, remoteStorage);
    return;
  }
  // The Trash skips paths gone since the preview, but refuses a request where none is left:
  // those count as done too.
  try {
    await commandBridge.moveToTrash(paths);
  } catch (error) {
    const gone = await gonePaths(paths).catch(() => new Set<string>());
    if (gone.size < paths.length) throw error;
  }
  // Counted only once the Trash has taken every path: a refused item is never reported deleted.
  if (appStore.job?.id === id) setAppStore("job", "done", paths.length);
}

/**
 * Synchronize: closes the dialog and carries the preview out. Two-way: left to right, then right
 * to left. One-way: the removals first (the ticked deletions, and always what stands in the way
 * of a copy: a folder where a file goes, or the other way), then the copies, which so never
 * remove anything the preview shows as deleted. Nothing while a job runs. A cancel in the job
 * bar ends the whole apply. Both panes reload at the end.
 */
export async function applySync(): Promise<void> {
  const target = S.target();
  if (!target || !S.ready() || S.busy() || appStore.job) return;
  const entries = S.items();
  const choices = S.conflictChoices();
  const twoWay = S.mode() === "twoWay";
  const deletions = S.deleteExtra();
  closeSyncDialog();

  const id = newJobId();
  const steps: (() => Promise<void>)[] = [];
  if (twoWay) {
    const chosen = (side: "left" | "right") => (e: SyncPreviewEntry) => e.action === "conflict" && choices[e.rel] === side;
    const toRight = entries.filter((e) => e.action === "left_to_right" || chosen("left")(e));
    const toLeft = entries.filter((e) => e.action === "right_to_left" || chosen("right")(e));
    if (toRight.length > 0) steps.push(() => copyRun(id, toRight, target.src, target.dst));
    if (toLeft.length > 0) steps.push(() => copyRun(id, toLeft, target.dst, target.src));
  } else {
    const copies = entries.filter((e) => e.action === "copy" || e.action === "update");
    const copied = new Set(copies.map((e) => e.rel));
    const removals = entries.filter((e) => e.action === "delete" && (deletions || copied.has(e.rel)));
    if (removals.length > 0) steps.push(() => deleteRun(id, removals, target.dst));
    if (copies.length > 0) steps.push(() => copyRun(id, copies, target.src, target.dst));
  }
  if (steps.length === 0) return;
  try {
    for (const step of steps) {
      if (wasCancelled(id)) break;
      await step();
    }
  } catch (error) {
    const text = errorText(error);
    const explained = twoWay ? Promise.resolve(false) : showTrashMarkerAlert(text);
    void explained.then((handled) => {
      if (!handled) void errorDialog(translate("common.error", { msg: text }));
    });
  } finally {
    endJob(id);
    forgetCancel(id);
    await reloadPane("left");
    await reloadPane("right");
  }
}
