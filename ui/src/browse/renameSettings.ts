// The batch rename's stored settings: the last operation list and the named presets, under
// "tandemix:rename:v1". What is read is checked, so a bad stored value cannot break the dialog:
// an operation of unknown kind is dropped, a mistyped field takes its default, a preset without a
// name or an operation list is dropped, and an empty list becomes one replace operation.
import { readStoredJson, writeStored } from "../frame/storageKeys";
import { newRenameOp, newReplaceOp, type RenameOp, type RenameOpKind } from "./renameOps";

export const renameSettingsKey = "tandemix:rename:v1";

export interface RenamePreset {
  name: string;
  ops: RenameOp[];
}

export interface RenameSettings {
  last?: { ops: RenameOp[] };
  presets?: RenamePreset[];
}

const kinds: readonly RenameOpKind[] = ["replace", "add", "case", "setExt"];
// The values each field of a set may take; other fields take any value of their default's type.
const allowed: Record<string, readonly string[]> = {
  scope: ["full", "base", "ext"],
  mode: ["all", "first", "last", "start", "end"],
  numberPos: ["none", "before", "after"],
  caseMode: ["keep", "lower", "upper", "title"],
};

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/** The stored operation as a well-formed one, or null for one of unknown kind. */
export function checkedRenameOp(value: unknown): RenameOp | null {
  if (!isRecord(value) || !kinds.includes(value.kind as RenameOpKind)) return null;
  const op = newRenameOp(value.kind as RenameOpKind) as unknown as Record<string, unknown>;
  for (const [field, fallback] of Object.entries(op)) {
    const stored = value[field];
    const fits =
      typeof stored === typeof fallback &&
      (typeof stored !== "number" || Number.isFinite(stored)) &&
      (allowed[field] === undefined || allowed[field].includes(stored as string));
    if (fits) op[field] = stored;
  }
  return op as unknown as RenameOp;
}

/** The stored list checked; null when it is not a list. An empty result is one replace operation. */
export function checkedRenameOps(value: unknown): RenameOp[] | null {
  if (!Array.isArray(value)) return null;
  const ops = value.map(checkedRenameOp).filter((op): op is RenameOp => op !== null);
  return ops.length > 0 ? ops : [newReplaceOp()];
}

function checkedPresets(value: unknown): RenamePreset[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const presets: RenamePreset[] = [];
  for (const preset of value) {
    if (!isRecord(preset) || typeof preset.name !== "string" || preset.name.trim() === "") continue;
    const ops = checkedRenameOps(preset.ops);
    if (ops) presets.push({ name: preset.name, ops });
  }
  return presets;
}

/** The stored settings; {} when there are none or they are no record. */
export function loadRenameSettings(): RenameSettings {
  const stored = readStoredJson(renameSettingsKey);
  if (!isRecord(stored)) return {};
  const settings: RenameSettings = {};
  const ops = isRecord(stored.last) ? checkedRenameOps(stored.last.ops) : null;
  if (ops) settings.last = { ops };
  const presets = checkedPresets(stored.presets);
  if (presets) settings.presets = presets;
  return settings;
}

/** Stores the settings whole; a storage that refuses is ignored. */
export function saveRenameSettings(settings: RenameSettings): void {
  writeStored(renameSettingsKey, JSON.stringify(settings));
}

/** Changes one field of the stored settings, read again first so everything else survives. */
export function updateRenameSettings(change: Partial<RenameSettings>): void {
  const stored = readStoredJson(renameSettingsKey);
  const kept = isRecord(stored) && !Array.isArray(stored) ? stored : {};
  saveRenameSettings({ ...kept, ...change });
}
