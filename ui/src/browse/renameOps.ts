// The batch rename's operations: what each kind holds, and how one changes a name's base and
// extension. Pure functions; the plan applies them in list order to every name.
import { splitRenameName } from "../frame/pathUtils";

export type RenameScope = "full" | "base" | "ext";
export type ReplaceMode = "all" | "first" | "last" | "start" | "end";
export type NumberPos = "none" | "before" | "after";
export type CaseMode = "keep" | "lower" | "upper" | "title";

export interface ReplaceOp {
  kind: "replace";
  scope: RenameScope;
  find: string;
  replace: string;
  mode: ReplaceMode;
  regex: boolean;
  caseSensitive: boolean;
}

export interface AddOp {
  kind: "add";
  scope: RenameScope;
  prefix: string;
  suffix: string;
  numberPos: NumberPos;
  numberStart: number;
  numberPad: number;
}

export interface CaseOp {
  kind: "case";
  scope: RenameScope;
  caseMode: CaseMode;
}

export interface SetExtOp {
  kind: "setExt";
  ext: string;
}

export type RenameOp = ReplaceOp | AddOp | CaseOp | SetExtOp;
export type RenameOpKind = RenameOp["kind"];

export const newReplaceOp = (): ReplaceOp => ({
  kind: "replace",
  scope: "full",
  find: "",
  replace: "",
  mode: "all",
  regex: false,
  caseSensitive: false,
});

export const newAddOp = (): AddOp => ({
  kind: "add",
  scope: "base",
  prefix: "",
  suffix: "",
  numberPos: "none",
  numberStart: 1,
  numberPad: 2,
});

export const newCaseOp = (): CaseOp => ({ kind: "case", scope: "base", caseMode: "keep" });

export const newSetExtOp = (): SetExtOp => ({ kind: "setExt", ext: "" });

/** A new operation of the kind with its defaults. */
export function newRenameOp(kind: RenameOpKind): RenameOp {
  switch (kind) {
    case "add":
      return newAddOp();
    case "case":
      return newCaseOp();
    case "setExt":
      return newSetExtOp();
    default:
      return newReplaceOp();
  }
}

export { splitRenameName };

/** The text with a backslash before each character that means something in a regular expression. */
export function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** `n` in decimal, padded on the left with zeros to `width` (a negative width counts as 0). */
export function zeroPad(n: number, width: number): string {
  return String(n).padStart(Math.max(0, width), "0");
}

/** Every "{n}" in the text replaced by `n` padded to `width`. */
export function expandCounter(text: string, n: number, width: number): string {
  return text.split("{n}").join(zeroPad(n, width));
}

/** The first character of every run of ASCII letters, digits and underscores upper-cased. */
export function titleCase(text: string): string {
  return text.replace(/[A-Za-z0-9_]+/g, (word) => word[0].toUpperCase() + word.slice(1));
}

/** The text in the case the mode asks for; "keep" and anything else leave it. */
export function applyCaseMode(text: string, mode: string): string {
  switch (mode) {
    case "lower":
      return text.toLowerCase();
    case "upper":
      return text.toUpperCase();
    case "title":
      return titleCase(text);
    default:
      return text;
  }
}

interface Changed {
  text: string;
  error?: string;
}

// Literal text found as the mode says; the replacement is inserted as it is ("$&" stays "$&").
function replaceLiteral(text: string, op: ReplaceOp, replacement: string): string {
  const flags = op.caseSensitive ? "" : "i";
  const found = escapeRegExp(op.find);
  const literally = () => replacement;
  switch (op.mode) {
    case "start":
      return text.replace(new RegExp(`^${found}`, flags), literally);
    case "end":
      return text.replace(new RegExp(`${found}$`, flags), literally);
    case "last": {
      const at = op.caseSensitive ? text.lastIndexOf(op.find) : text.toLowerCase().lastIndexOf(op.find.toLowerCase());
      return at < 0 ? text : text.slice(0, at) + replacement + text.slice(at + op.find.length);
    }
    case "first":
      return text.replace(new RegExp(found, flags), literally);
    default:
      return text.replace(new RegExp(found, `g${flags}`), literally);
  }
}

function replaceText(text: string, op: ReplaceOp, counter: number): Changed {
  if (op.find === "") return { text };
  const replacement = op.replace.split("{n}").join(String(counter));
  if (!op.regex) return { text: replaceLiteral(text, op, replacement) };
  let pattern: RegExp;
  try {
    pattern = new RegExp(op.find, (op.mode === "all" ? "g" : "") + (op.caseSensitive ? "" : "i"));
  } catch (error) {
    return { text, error: `Regex: ${error instanceof Error ? error.message : String(error)}` };
  }
  // "$&", "$1" … refer to the match and its groups, as String.prototype.replace has them.
  return { text: text.replace(pattern, replacement) };
}

function addText(text: string, op: AddOp, counter: number): string {
  const n = op.numberStart + counter - 1;
  const number = zeroPad(n, op.numberPad);
  const prefix = expandCounter(op.prefix, n, op.numberPad);
  const suffix = expandCounter(op.suffix, n, op.numberPad);
  if (op.numberPos === "before") return prefix + number + text + suffix;
  if (op.numberPos === "after") return prefix + text + suffix + number;
  return prefix + text + suffix;
}

function changeText(text: string, op: RenameOp, counter: number): Changed {
  switch (op.kind) {
    case "replace":
      return replaceText(text, op, counter);
    case "add":
      return { text: addText(text, op, counter) };
    case "case":
      return { text: applyCaseMode(text, op.caseMode) };
    default:
      return { text };
  }
}

/** One operation applied to a name's base and extension; `counter` is the item's 1-based place. */
export function applyRenameOp(base: string, ext: string, op: RenameOp, counter: number): { base: string; ext: string; error?: string } {
  if (op.kind === "setExt") {
    const wanted = op.ext.trim();
    return { base, ext: wanted === "" ? "" : wanted.startsWith(".") ? wanted : `.${wanted}` };
  }
  if (op.kind !== "replace" && op.kind !== "add" && op.kind !== "case") return { base, ext };
  if (op.scope === "full") {
    const changed = changeText(base + ext, op, counter);
    return { ...splitRenameName(changed.text), error: changed.error };
  }
  if (op.scope === "ext") {
    const changed = changeText(ext, op, counter);
    return { base, ext: changed.text, error: changed.error };
  }
  const changed = changeText(base, op, counter);
  return { base: changed.text, ext, error: changed.error };
}
