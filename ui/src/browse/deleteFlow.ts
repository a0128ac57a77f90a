// Deleting from the page: one flow for every way the user deletes, the undo slot that keeps the
// latest local deletion of this window undoable for ten minutes, and the routes a refused
// staging takes (an explanation, deleting for good, a plain error, or deleting as administrator).
import { createSignal } from "solid-js";
import { objectStorageDeleteTarget, remoteDeleteTarget } from "../drives/driveResolvers";
import { commandBridge } from "../frame/commandBridge";
import { displayName } from "../frame/displayName";
import { confirmDialog, errorDialog } from "../frame/modalDialogs";
import type { ConfirmRequest } from "../frame/modalTypes";
import { appStore, reloadPane } from "../frame/store";
import type { DirEntry } from "../frame/storeTypes";
import { showTrashMarkerAlert } from "../frame/trashMarkers";
import { errorText, translate } from "../i18n";
import { endJob, forgetCancel, newJobId, showJob } from "../jobs/jobControl";
import { selectedOrCursorEntries } from "./paneSelection";

/** How long a local deletion stays undoable, unless the program says otherwise (a test run). */
export const undoKeepMs = 600_000;

let keepTime: Promise<number> | null = null;

// The program's undo time, asked once per page; any doubtful answer keeps the ten minutes.
function undoKeepTime(): Promise<number> {
  keepTime ??= commandBridge.undoKeepMs().then(
    (ms) => (typeof ms === "number" && Number.isFinite(ms) && ms > 0 ? ms : undoKeepMs),
    () => undoKeepMs,
  );
  return keepTime;
}

/** One staged item: where it was and where it waits. */
export interface UndoDeleteItem {
  original: string;
  staged: string;
}

export interface UndoSlot {
  items: UndoDeleteItem[];
  /** Milliseconds since the epoch at which the slot runs out. */
  expiresAt: number;
  timer: ReturnType<typeof setTimeout>;
}

type Entry = Pick<DirEntry, "path" | "name" | "isDir">;

const [slot, setSlot] = createSignal<UndoSlot | null>(null, { equals: false });

/** The window's undo slot: null, or the latest local deletion that can still be undone. */
export const undoSlot = slot;

let refusalShown = false;

// A refused finalizing leaves the items staged, and the clean-up meets the same refusal every
// minute: the user hears of it once per window, not never and not every minute.
function reportStuckOnce(error: unknown): void {
  if (refusalShown) return;
  refusalShown = true;
  void errorDialog(translate("jobs.trash.stuck", { msg: errorText(error) }));
}

function finalize(items: UndoDeleteItem[]): void {
  // A failed finalizing leaves the items staged; the expiry clean-up tries again later.
  commandBridge.finalizeStagedDelete(items).catch(reportStuckOnce);
}

/** A slot record whose timer ends it at `expiresAt`; a timer of a record no longer the slot does nothing. */
export function makeUndoSlot(items: UndoDeleteItem[], expiresAt: number): UndoSlot {
  const record: UndoSlot = { items, expiresAt, timer: undefined as unknown as ReturnType<typeof setTimeout> };
  record.timer = setTimeout(() => {
    if (slot() !== record) return;
    setSlot(null);
    finalize(items);
  }, Math.max(0, expiresAt - Date.now()));
  return record;
}

/** Makes `items` the undoable deletion for `keepMs`; the previous one goes to the Trash at once. */
export function setUndoSlot(items: UndoDeleteItem[], keepMs = undoKeepMs): void {
  const previous = slot();
  if (previous) {
    clearTimeout(previous.timer);
    finalize(previous.items);
  }
  setSlot(makeUndoSlot(items, Date.now() + keepMs));
}

function reloadBothPanes(): Promise<unknown> {
  return Promise.all([reloadPane("left"), reloadPane("right")]);
}

/** Brings back the latest local deletion; a failure keeps the slot with its remaining time. */
export async function undoLastDelete(): Promise<void> {
  const record = slot();
  if (!record) return;
  clearTimeout(record.timer);
  try {
    await commandBridge.undoStagedDelete(record.items);
    if (slot() === record) setSlot(null);
    await reloadBothPanes();
  } catch (error) {
    if (slot() === record) setSlot(makeUndoSlot(record.items, record.expiresAt));
    await reloadBothPanes();
    void errorDialog(errorText(error));
  }
}

/** Sends staged deletions whose time ran out to the Trash; reports a failure once and passes it on. */
export function runUndoCleanup(): Promise<unknown> {
  return commandBridge.cleanupExpiredUndo().catch((error) => {
    reportStuckOnce(error);
    throw error;
  });
}

// True when every path lies on a network location; asks in order and stops at the first that
// does not (or whose answer fails), so a mixed selection is staged and refused as a whole.
async function allOnNetwork(paths: string[]): Promise<boolean> {
  for (const path of paths) {
    const network = await commandBridge.pathIsNetwork(path).catch(() => false);
    if (network !== true) return false;
  }
  return true;
}

// Whether the local items have a Trash to go to when their undo time ends; a failed answer
// counts as yes, as the staging notes the volume's own answer with the items.
function haveTrash(paths: string[]): Promise<boolean> {
  return commandBridge.pathsHaveTrash(paths).then((answer) => answer !== false, () => true);
}

function confirmation(entries: Entry[], network: boolean, trash: boolean): ConfirmRequest {
  const one = entries.length === 1;
  const params = { name: displayName(entries[0].name), count: String(entries.length) };
  if (!network && !trash) {
    return {
      title: translate("jobs.trash.deletePermTitle"),
      message: translate(one ? "jobs.trash.noTrashOne" : "jobs.trash.noTrashMany", params),
      okLabel: translate("jobs.trash.deletePerm"),
      danger: true,
    };
  }
  if (network) {
    return {
      title: translate("jobs.trash.deletePermTitle"),
      message: translate(one ? "jobs.trash.permOne" : "jobs.trash.permMany", params),
      okLabel: translate("jobs.trash.deletePerm"),
      danger: true,
    };
  }
  return {
    title: translate("jobs.trash.title"),
    message: translate(one ? "jobs.trash.one" : "jobs.trash.many", params),
    okLabel: translate("common.delete"),
    danger: true,
  };
}

function showError(text: string): void {
  void errorDialog(translate("common.error", { msg: text }));
}

async function deleteOnNetwork(jobId: string, entries: Entry[]): Promise<void> {
  const paths = entries.map((entry) => entry.path);
  let objectStorage: unknown;
  let remoteStorage: unknown;
  try {
    objectStorage = await objectStorageDeleteTarget(paths, entries.filter((e) => e.isDir).map((e) => e.path));
    if (!objectStorage) remoteStorage = await remoteDeleteTarget(paths);
  } catch {
    objectStorage = remoteStorage = undefined;
  }
  await commandBridge.runNetworkDelete(jobId, paths, objectStorage, remoteStorage);
}

async function stageLocally(paths: string[]): Promise<void> {
  const staged = await commandBridge.stageDeleteForUndo<{ items?: UndoDeleteItem[] }>(paths);
  const items = Array.isArray(staged?.items) ? staged.items : [];
  if (items.length > 0) setUndoSlot(items, await undoKeepTime());
}

// Where the items cannot be kept for undo, the user has agreed to a deletion that can be undone;
// so the flow asks again, now for good (⇧ asks nothing, as on network locations).
async function deleteWithoutUndo(entries: Entry[], skipConfirm: boolean): Promise<void> {
  if (!skipConfirm) {
    const one = entries.length === 1;
    const confirmed = await confirmDialog({
      title: translate("jobs.trash.deletePermTitle"),
      message: translate(one ? "jobs.trash.noUndoOne" : "jobs.trash.noUndoMany", {
        name: displayName(entries[0].name),
        count: String(entries.length),
      }),
      okLabel: translate("jobs.trash.deletePerm"),
      danger: true,
    });
    if (!confirmed) return;
  }
  const paths = entries.map((entry) => entry.path);
  await commandBridge.deletePermanently(paths).catch((error) => showError(errorText(error)));
}

// Turns a refused deletion into its alert, a delete for good, an error, or the administrator offer.
async function handleFailure(text: string, entries: Entry[], network: boolean, skipConfirm: boolean): Promise<void> {
  const paths = entries.map((entry) => entry.path);
  if (await showTrashMarkerAlert(text)) return;
  if (text.includes("UNDO_UNAVAILABLE")) {
    await deleteWithoutUndo(entries, skipConfirm);
    return;
  }
  if (network || text.includes("NETWORK_DELETE_DIRECT")) {
    showError(text);
    return;
  }
  const message = text.includes("NEEDS_ADMIN")
    ? translate("jobs.trash.protectedAdmin", { count: String(entries.length), name: displayName(entries[0].name) })
    : translate("jobs.trash.forceAdmin", { msg: text });
  const confirmed = await confirmDialog({
    title: translate("jobs.trash.title"),
    message,
    okLabel: translate("jobs.trash.deleteAsAdmin"),
    danger: true,
  });
  if (!confirmed) return;
  await commandBridge.forceDeleteAdmin(paths).catch((error) => showError(errorText(error)));
}

/**
 * Deletes the active pane's selection (or cursor entry): staged with undo on local folders, for
 * good as a job on network locations. `skipConfirm` (⇧ held) asks nothing. Shows its failures
 * itself and never rejects.
 */
export async function deleteSelection(skipConfirm = false): Promise<void> {
  if (appStore.job) return;
  const pane = appStore.active;
  const entries: Entry[] = selectedOrCursorEntries(pane);
  if (entries.length === 0) return;
  const paths = entries.map((entry) => entry.path);
  const network = await allOnNetwork(paths);
  if (!skipConfirm) {
    const trash = network || (await haveTrash(paths));
    if (!(await confirmDialog(confirmation(entries, network, trash)))) return;
  }

  const jobId = network ? newJobId() : null;
  try {
    if (jobId) {
      showJob(jobId, "delete", 0);
      await deleteOnNetwork(jobId, entries);
    } else {
      await stageLocally(paths);
    }
  } catch (error) {
    try {
      await handleFailure(errorText(error), entries, network, skipConfirm);
    } catch (failure) {
      console.error("delete flow failed", failure);
    }
  } finally {
    // Only this flow's own job: one started meanwhile (during the offer) keeps its bar.
    if (jobId) {
      endJob(jobId);
      forgetCancel(jobId);
    }
    await reloadPane(pane).catch(() => {});
  }
}
