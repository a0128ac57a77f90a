// The batch rename's state and flows: the operation list (kept as the stored "last"), the presets,
// the target the dialog is open for, and the run that renames through `rename_path` and undoes
// every step already made when one fails.
import { createSignal } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { displayName } from "../frame/displayName";
import { joinDirName } from "../frame/pathUtils";
import { reloadPane } from "../frame/navigation";
import { appStore, bumpSelectionVersion, setAppStore } from "../frame/storeState";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { newRenameOp, newReplaceOp, type RenameOp, type RenameOpKind } from "./renameOps";
import { planBatchRename } from "./renamePlan";
import { loadRenameSettings, updateRenameSettings, type RenamePreset } from "./renameSettings";
import { selectedOrCursorEntries } from "./paneSelection";

export interface RenameTarget {
  pane: PaneId;
  dir: string;
  items: DirEntry[];
}

export interface RenameOutcome {
  ok: boolean;
  message?: string;
}

/** The stored last list, else one new replace operation. */
export function lastRenameOps(): RenameOp[] {
  return loadRenameSettings().last?.ops ?? [newReplaceOp()];
}

const [ops, setOpsSignal] = createSignal<{ ops: RenameOp[] }>({ ops: lastRenameOps() });
const [presets, setPresetsSignal] = createSignal<RenamePreset[]>(loadRenameSettings().presets ?? []);
const [target, setTarget] = createSignal<RenameTarget | null>(null);

export const renameOps = ops;
export const renamePresets = presets;
export const renameTarget = target;

// Every change of the list is stored at once, so the next opening (and the next start) has it.
function setOps(list: RenameOp[]): void {
  setOpsSignal({ ops: list });
  updateRenameSettings({ last: { ops: list } });
}
updateRenameSettings({ last: ops() });

function setPresets(list: RenamePreset[]): void {
  setPresetsSignal(list);
  updateRenameSettings({ presets: list });
}

/** Opens the dialog for the active pane's selection (or cursor entry); nothing while a job runs. */
export function openBatchRename(): void {
  if (appStore.job) return;
  const pane = appStore.active;
  const items = selectedOrCursorEntries(pane);
  if (items.length === 0) return;
  setTarget({ pane, dir: appStore[pane].cwd, items });
}

export function closeBatchRename(): void {
  setTarget(null);
}

export function addRenameOp(kind: RenameOpKind): void {
  setOps([...ops().ops, newRenameOp(kind)]);
}

export function removeRenameOp(index: number): void {
  const list = ops().ops;
  if (list.length <= 1) return;
  setOps(list.filter((_, i) => i !== index));
}

export function updateRenameOp(index: number, fields: Partial<RenameOp>): void {
  setOps(ops().ops.map((op, i) => (i === index ? ({ ...op, ...fields } as RenameOp) : op)));
}

export function changeRenameOpKind(index: number, kind: RenameOpKind): void {
  setOps(ops().ops.map((op, i) => (i === index ? newRenameOp(kind) : op)));
}

export function saveRenamePreset(name: string): void {
  const trimmed = name.trim();
  if (trimmed === "") return;
  setPresets([...presets().filter((p) => p.name !== trimmed), { name: trimmed, ops: structuredClone(ops().ops) }]);
}

export function applyRenamePreset(name: string): void {
  const preset = presets().find((p) => p.name === name);
  if (preset) setOps(structuredClone(preset.ops));
}

export function deleteRenamePreset(name: string): void {
  setPresets(presets().filter((p) => p.name !== name));
}

const lastSegment = (path: string) => path.slice(path.lastIndexOf("/") + 1);

interface Step {
  /** The item's place among the renamed ones. */
  item: number;
  from: string;
  to: string;
}

// Undoes the steps made, newest first, each failure passed over: an item whose undo failed stays
// where that step put it, and its earlier steps are not undone. Answers the items left elsewhere
// than they started, as " · current → original" in item order.
async function rollBack(done: Step[], originals: string[]): Promise<string> {
  const place = [...originals];
  for (const step of done) place[step.item] = step.to;
  for (const step of done.slice().reverse()) {
    if (place[step.item] !== step.to) continue;
    try {
      await commandBridge.renamePath(step.to, step.from);
      place[step.item] = step.from;
    } catch {
      // The item stays where it is; it is named below.
    }
  }
  return place
    .map((at, item) => (at === originals[item] ? "" : ` · ${displayName(lastSegment(at))} → ${displayName(lastSegment(originals[item]))}`))
    .join("");
}

// Each step in order; on a failure the steps made are undone and the failure's text answered,
// followed by the items left under another name.
async function renameSteps(steps: Step[], originals: string[]): Promise<string | null> {
  const done: Step[] = [];
  for (const step of steps) {
    try {
      await commandBridge.renamePath(step.from, step.to);
      done.push(step);
    } catch (error) {
      const left = await rollBack(done, originals);
      return translate("common.error", { msg: errorText(error) }) + left;
    }
  }
  return null;
}

// The planned names selected after the run, the cursor on the first in display order.
function selectRenamed(pane: PaneId, paths: Set<string>): void {
  const entries = appStore[pane].entries;
  const first = entries.findIndex((entry) => paths.has(entry.path));
  const selected = new Set(entries.filter((entry) => paths.has(entry.path)).map((entry) => entry.path));
  setAppStore(pane, first < 0 ? { selected } : { selected, cursor: first, anchor: first });
  bumpSelectionVersion();
}

/** Renames the target's items as planned; the dialog closes on success. */
export async function executeBatchRename(): Promise<RenameOutcome> {
  const open = target();
  if (!open) return { ok: false };
  if (appStore.job) return { ok: false, message: translate("rn.err.jobRunning") };
  const plan = planBatchRename(open.items, ops());
  if (plan.some((row) => row.error !== undefined)) return { ok: false, message: translate("rn.err.conflicts") };
  const changed = plan.filter((row) => row.changed);
  if (changed.length === 0) return { ok: true };

  const current = new Set(open.items.map((item) => item.path));
  const targets = changed.map((row) => joinDirName(open.dir, row.newName));
  try {
    for (let i = 0; i < changed.length; i++) {
      if (!current.has(targets[i]) && (await commandBridge.pathExists(targets[i]))) {
        return { ok: false, message: translate("rn.err.exists", { name: displayName(changed[i].newName) }) };
      }
    }
  } catch (error) {
    return { ok: false, message: translate("common.error", { msg: errorText(error) }) };
  }

  let steps: Step[];
  if (targets.some((path) => current.has(path))) {
    // Names swapped or shifted along a chain: everything goes to a free temporary name first.
    const stamp = Date.now();
    const temporary = changed.map((_, i) => joinDirName(open.dir, `.__rn_${stamp}_${i}__`));
    steps = [
      ...changed.map((row, i) => ({ item: i, from: row.src.path, to: temporary[i] })),
      ...changed.map((_, i) => ({ item: i, from: temporary[i], to: targets[i] })),
    ];
  } else {
    steps = changed.map((row, i) => ({ item: i, from: row.src.path, to: targets[i] }));
  }
  const failure = await renameSteps(
    steps,
    changed.map((row) => row.src.path),
  );
  await reloadPane(open.pane);
  if (failure !== null) return { ok: false, message: failure };
  selectRenamed(open.pane, new Set(plan.map((row) => joinDirName(open.dir, row.newName))));
  closeBatchRename();
  return { ok: true };
}
