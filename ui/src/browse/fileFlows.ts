// The page's file operations on the active pane: new folder and file, rename in place, links into
// the other pane, duplicates, ZIP packing and unpacking, and pasting files from the clipboard.
// Each shows its failures itself and never rejects; all but ZIP do nothing while a job runs.
// ZIP shows in the job bar when the bar is free, and runs unshown while another job holds it.
import { commandBridge } from "../frame/commandBridge";
import { errorDialog, promptDialog } from "../frame/modalDialogs";
import {
  freeCopyName,
  freeNumberedFileName,
  freeNumberedFolderName,
  joinPath,
  trimTrailingSlashes,
} from "../frame/pathUtils";
import { objectStorageTransferTarget, remoteStorageTransferTarget } from "../drives/driveResolvers";
import { appStore, reloadPane, setAppStore } from "../frame/store";
import { otherPane, type DirEntry, type PaneId } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { runCopyMove } from "../jobs/copyMove";
import { endJob, forgetCancel, newJobId, showJob } from "../jobs/jobControl";
import { selectedOrCursorEntries } from "./paneSelection";

export { selectedOrCursorEntries };

const showError = (error: unknown) => errorDialog(translate("common.error", { msg: errorText(error) }));

// Asks for a name and creates it in the active pane's folder; a refusal is shown and nothing reloads.
async function createPrompt(kind: "newFolder" | "newFile", create: (path: string) => Promise<unknown>): Promise<void> {
  if (appStore.job) return;
  const pane = appStore.active;
  const name = await promptDialog({
    title: translate(`jobs.${kind}.title`),
    label: translate(`jobs.${kind}.prompt`),
    defaultValue: translate(`jobs.${kind}.placeholder`),
    okLabel: translate("common.create"),
  });
  if (!name) return;
  try {
    await create(joinPath(appStore[pane].cwd, name));
  } catch (error) {
    await showError(error);
    return;
  }
  await reloadPane(pane);
}

/** F7: a new folder in the active pane's folder, named by the user. */
export function createFolderPrompt(): Promise<void> {
  return createPrompt("newFolder", (path) => commandBridge.createDir(path));
}

/** A new empty file in the active pane's folder; a name holding "/" names a path below it. */
export function createFilePrompt(): Promise<void> {
  return createPrompt("newFile", (path) => commandBridge.createFile(path));
}

/** F2: opens the name field on the active pane's cursor row. */
export function startInlineRename(): void {
  if (appStore.job) return;
  const pane = appStore.active;
  const { cursor, entries } = appStore[pane];
  const entry = entries[cursor];
  if (entry) setAppStore("editing", { pane, idx: cursor, path: entry.path });
}

/** The field's Enter or loss of focus: renames the edited entry (found by its path) to `newName`. */
export async function commitInlineRename(newName: string): Promise<void> {
  const editing = appStore.editing;
  if (!editing) return; // the blur after an Enter or Escape
  setAppStore("editing", null);
  const entry = appStore[editing.pane].entries.find((e) => e.path === editing.path);
  if (!entry || newName === "" || newName === entry.name) return;
  const newPath = entry.path.slice(0, entry.path.length - entry.name.length) + newName;
  try {
    await commandBridge.renamePath(entry.path, newPath);
  } catch (error) {
    await showError(error);
  }
  await reloadPane(editing.pane);
}

/** The field's Escape: closes it, renaming nothing. */
export function cancelInlineRename(): void {
  setAppStore("editing", null);
}

/** Symbolic links (or aliases) to the active pane's selection in the other pane's folder, free names for taken ones. */
export async function createLinksInOtherPane(kind: "symlink" | "alias"): Promise<void> {
  if (appStore.job) return;
  const source = appStore.active;
  const target = otherPane(source);
  const targetDir = appStore[target].cwd;
  if (trimTrailingSlashes(appStore[source].cwd) === trimTrailingSlashes(targetDir)) {
    await errorDialog(translate("jobs.sameSrcDst"));
    return;
  }
  const entries = selectedOrCursorEntries(source);
  if (entries.length === 0) return;
  const failures: string[] = [];
  for (const entry of entries) {
    try {
      const taken = await commandBridge.pathExists(joinPath(targetDir, entry.name));
      const name = taken ? await freeCopyName(targetDir, entry.name) : entry.name;
      const linkPath = joinPath(targetDir, name);
      if (kind === "symlink") await commandBridge.createSymlink(entry.path, linkPath);
      else await commandBridge.createFinderAlias(entry.path, linkPath);
    } catch (error) {
      failures.push(`${entry.name}: ${errorText(error)}`);
    }
  }
  if (failures.length > 0) await errorDialog(failures.join("\n"));
  await reloadPane(target);
}

/** ⌘D: copies of the selection beside it, as "name copy.ext", "name copy 2.ext" … in one job. */
export async function duplicateSelection(): Promise<void> {
  if (appStore.job) return;
  const pane = appStore.active;
  const dir = appStore[pane].cwd;
  const entries = selectedOrCursorEntries(pane);
  if (entries.length === 0) return;
  let items: { src: string; dst: string; overwrite: boolean }[];
  try {
    items = [];
    for (const entry of entries) items.push({ src: entry.path, dst: joinPath(dir, await freeCopyName(dir, entry.name)), overwrite: false });
  } catch (error) {
    await showError(error);
    return;
  }
  const id = newJobId();
  showJob(id, "copy", 0);
  try {
    // A drive list that cannot be read leaves the copy local, as the copy flow does.
    const objectStorage = await objectStorageTransferTarget(items).catch(() => undefined);
    await commandBridge.runJob(id, "copy", items, objectStorage, await remoteStorageTransferTarget(items));
  } catch (error) {
    await showError(error);
  } finally {
    endJob(id);
    await reloadPane(pane);
  }
}

const isZip = (entry: DirEntry) => !entry.isDir && entry.name.toLowerCase().endsWith(".zip");

/**
 * ⌘E: unpacks one selected ZIP file into a free folder beside it, else packs the selection into a free archive.
 * The run shows in the job bar, whose Cancel stops it (the native side then answers null and leaves nothing).
 */
export async function zipOrExtract(): Promise<void> {
  const pane = appStore.active;
  const dir = appStore[pane].cwd;
  const entries = selectedOrCursorEntries(pane);
  if (entries.length === 0) return;
  // The bar shows one job: a run started while another holds it goes unshown rather than hide that job's Cancel.
  const id = appStore.job ? undefined : newJobId();
  if (id) showJob(id, "copy", 0);
  try {
    if (entries.length === 1 && isZip(entries[0])) {
      const [archive] = entries;
      try {
        const folder = await freeNumberedFolderName(dir, archive.name.slice(0, -4));
        await commandBridge.zipExtract(archive.path, joinPath(dir, folder), id);
      } catch (error) {
        await errorDialog(translate("jobs.extractFailed", { msg: errorText(error) }));
      }
    } else {
      try {
        const name = await freeNumberedFileName(dir, entries.length === 1 ? `${entries[0].name}.zip` : "archiv.zip");
        await commandBridge.zipCreate(entries.map((e) => e.path), joinPath(dir, name), id);
      } catch (error) {
        await errorDialog(translate("jobs.zipFailed", { msg: errorText(error) }));
      }
    }
  } finally {
    if (id) {
      endJob(id);
      forgetCancel(id);
    }
  }
  await reloadPane(pane);
}

/** The entry a path from the clipboard stands for: its last segment, never taken for a folder. */
export function clipboardItem(path: string) {
  const trimmed = trimTrailingSlashes(path);
  const name = trimmed.slice(trimmed.lastIndexOf("/") + 1) || trimmed;
  return { path: trimmed, name, isDir: false, isSymlink: false, size: 0, mtime: 0, ext: "", hidden: name.startsWith(".") };
}

/** ⌘V: copies the files on the clipboard into the pane's folder; a clipboard that cannot be read only reaches the console. */
export async function pasteFromClipboard(pane: PaneId = appStore.active): Promise<void> {
  if (appStore.job) return;
  let paths: string[];
  try {
    paths = await commandBridge.clipboardReadFiles();
  } catch (error) {
    console.error("clipboardReadFiles failed", error);
    return;
  }
  if (paths.length === 0) return;
  await runCopyMove("copy", paths.map(clipboardItem), appStore[pane].cwd, [pane]);
}
