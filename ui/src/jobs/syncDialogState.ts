// The state of the window's one synchronisation dialog, shared by every caller: what is compared,
// the options, the last preview and whether it still fits the options.
import { createMemo, createRoot, createSignal } from "solid-js";
import type { PaneId } from "../frame/storeTypes";

/** The open dialog: the folder read, the folder that receives, the source's shown name and the receiving pane. */
export interface SyncDialogTarget {
  src: string;
  dst: string;
  srcName: string;
  target: PaneId;
}

/** One line of a preview, as the native comparison answers it. */
export interface SyncPreviewEntry {
  rel: string;
  action: string;
  isDir: boolean;
  size: number;
}

export type SyncMode = "oneWay" | "twoWay";
export type ConflictSide = "skip" | "left" | "right";

const [target, setTarget] = createSignal<SyncDialogTarget | null>(null);
const [items, setItems] = createSignal<SyncPreviewEntry[]>([]);
const [deleteExtra, setDeleteExtra] = createSignal(false);
const [busy, setBusy] = createSignal(false);
const [ready, setReady] = createSignal(false);
const [ignoreText, setIgnoreText] = createSignal("");
const [mode, setMode] = createSignal<SyncMode>("oneWay");
const [verifyChecksums, setVerifyChecksums] = createSignal(false);
const [maxFileSizeMb, setMaxFileSizeMb] = createSignal(0);
const [conflictChoices, setConflictChoices] = createSignal<Record<string, ConflictSide>>({});
const [loadedProfileId, setLoadedProfileId] = createSignal<string | null>(null);
// Whether the receiving folder lies on a network location, where deletions are permanent.
const [destinationIsNetwork, setDestinationIsNetwork] = createSignal(false);

/** The signals of the dialog with their setters. */
export const syncDialogState = {
  target,
  setTarget,
  items,
  setItems,
  deleteExtra,
  setDeleteExtra,
  busy,
  setBusy,
  ready,
  setReady,
  ignoreText,
  setIgnoreText,
  mode,
  setMode,
  verifyChecksums,
  setVerifyChecksums,
  maxFileSizeMb,
  setMaxFileSizeMb,
  conflictChoices,
  setConflictChoices,
  loadedProfileId,
  setLoadedProfileId,
  destinationIsNetwork,
  setDestinationIsNetwork,
  /** Answers of older previews are dropped: each preview and each close counts this up. */
  generation: 0,
  /** The id of the preview that runs, for cancelling it. */
  runningPreviewId: null as string | null,
};

/** The rules of the ignore text: one per line, trimmed, empty lines dropped. */
export function ignorePatternList(text: string = ignoreText()): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

/** A size limit typed in MB as whole MB: the integer part of a positive finite number, else 0. */
export function wholeMegabytes(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) && n > 0 ? Math.trunc(n) : 0;
}

/** The size limit in bytes; 0 for none. */
export function maxFileSizeBytes(mb: number = maxFileSizeMb()): number {
  return wholeMegabytes(mb) * 1_048_576;
}

export interface SyncCounts {
  copy: number;
  update: number;
  delete: number;
  leftToRight: number;
  rightToLeft: number;
  conflict: number;
}

/** How many lines of each action the preview holds. */
export function countActions(entries: readonly SyncPreviewEntry[]): SyncCounts {
  const counts: SyncCounts = { copy: 0, update: 0, delete: 0, leftToRight: 0, rightToLeft: 0, conflict: 0 };
  for (const entry of entries) {
    if (entry.action === "copy") counts.copy++;
    else if (entry.action === "update") counts.update++;
    else if (entry.action === "delete") counts.delete++;
    else if (entry.action === "left_to_right") counts.leftToRight++;
    else if (entry.action === "right_to_left") counts.rightToLeft++;
    else if (entry.action === "conflict") counts.conflict++;
  }
  return counts;
}

const derived = createRoot(() => ({
  counts: createMemo(() => countActions(items())),
  actionCount: createMemo(() => {
    const counts = countActions(items());
    if (mode() === "oneWay") return counts.copy + counts.update + (deleteExtra() ? counts.delete : 0);
    const chosen = items().filter((e) => e.action === "conflict" && (conflictChoices()[e.rel] ?? "skip") !== "skip").length;
    return counts.leftToRight + counts.rightToLeft + chosen;
  }),
}));

/** The counts of the last preview per action. */
export const syncCounts = derived.counts;
/** How many lines Synchronize would carry out: skipped conflicts and unticked deletions do not count. */
export const syncActionCount = derived.actionCount;
