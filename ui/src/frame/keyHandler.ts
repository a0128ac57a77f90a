// The window's keyboard: one handler that drives the active pane. Keys are looked up in two
// tables, the keys that act whatever modifiers are held and the ⌘ table; each flow adds its own
// rows there. Modifiers are read through `held`, so ⌘ is Ctrl on this system.
import { openBatchRename } from "../browse/batchRename";
import { deleteSelection, undoLastDelete, undoSlot } from "../browse/deleteFlow";
import {
  createFolderPrompt,
  duplicateSelection,
  pasteFromClipboard,
  startInlineRename,
  zipOrExtract,
} from "../browse/fileFlows";
import { openProperties } from "../browse/properties";
import { openSearch } from "../browse/search";
import { copyMoveToOtherPane } from "../jobs/copyMove";
import { connectToServer } from "../drives/connect/connectToServer";
import { held } from "./keys";
import { reloadPane } from "./navigation";
import { copyPathsToClipboard, goUp, openCursorEntry, openTerminalInPane, quickLookCursor } from "./paneActions";
import { selectOnly, setActivePane } from "./selection";
import { setFilter, toggleHelpBar, toggleHidden, togglePreview, toggleSidebar } from "./modes";
import { appStore, requestFilterFocus } from "./storeState";
import { otherPane, type PaneId } from "./storeTypes";
import { closeActiveTab, newTab, switchTab } from "./tabs";
import { typeAhead } from "./typeAhead";

export interface KeyRow {
  /** The values of `event.key` the row answers. */
  keys: readonly string[];
  /** A further condition on the event (usually its modifiers); the row is passed over when false. */
  when?: (event: KeyboardEvent) => boolean;
  /** Acts on the active pane; answering false leaves the key's default action alone. */
  act: (pane: PaneId, event: KeyboardEvent) => boolean | void;
}

const PAGE_ROWS = 20;

// Selects the row `to` answers for the cursor and the last row, kept inside the list.
function moveCursor(pane: PaneId, to: (cursor: number, last: number) => number): void {
  const last = appStore[pane].entries.length - 1;
  if (last < 0) return;
  selectOnly(pane, Math.max(0, Math.min(to(appStore[pane].cursor, last), last)));
}

const without = (symbol: "⌘" | "⇧" | "⌥") => (event: KeyboardEvent) => !held(event, symbol);
const withHeld = (symbol: "⌘" | "⇧" | "⌥") => (event: KeyboardEvent) => held(event, symbol);

/** Keys that act whatever modifiers are held, except where a row's condition says otherwise. */
export const anyModifierRows: readonly KeyRow[] = [
  { keys: ["Tab"], act: (pane) => setActivePane(otherPane(pane)) },
  { keys: ["ArrowDown"], act: (pane) => moveCursor(pane, (cursor) => cursor + 1) },
  { keys: ["ArrowUp"], when: without("⌘"), act: (pane) => moveCursor(pane, (cursor) => cursor - 1) },
  { keys: ["ArrowUp"], when: withHeld("⌘"), act: (pane) => void goUp(pane) },
  { keys: ["PageDown"], act: (pane) => moveCursor(pane, (cursor) => cursor + PAGE_ROWS) },
  { keys: ["PageUp"], act: (pane) => moveCursor(pane, (cursor) => cursor - PAGE_ROWS) },
  { keys: ["Home"], act: (pane) => moveCursor(pane, () => 0) },
  { keys: ["End"], act: (pane) => moveCursor(pane, (_, last) => last) },
  { keys: ["Enter"], act: (pane) => void openCursorEntry(pane) },
  { keys: ["F1"], act: () => toggleHelpBar() },
  { keys: ["Backspace"], when: without("⌘"), act: (pane) => void goUp(pane) },
  { keys: [" ", "F3"], act: (pane) => void quickLookCursor(pane) },
  {
    keys: ["Escape"],
    act: (pane) => {
      if (appStore[pane].filter === "") return false;
      setFilter(pane, "");
    },
  },
  { keys: ["F5"], act: () => void copyMoveToOtherPane("copy") },
  { keys: ["F6"], act: () => void copyMoveToOtherPane("move") },
  { keys: ["F2"], act: () => void startInlineRename() },
  { keys: ["F7"], act: () => void createFolderPrompt() },
  // ⇧ only skips the question.
  { keys: ["F8", "Delete"], act: (_, event) => void deleteSelection(held(event, "⇧")) },
];

/** Keys that act with ⌘ held. */
export const commandRows: readonly KeyRow[] = [
  { keys: ["."], act: () => void toggleHidden() },
  { keys: ["r"], when: withHeld("⇧"), act: (pane) => void reloadPane(pane) },
  { keys: ["R"], act: (pane) => void reloadPane(pane) },
  { keys: ["r"], when: without("⇧"), act: () => void openBatchRename() },
  { keys: ["c", "C"], act: (pane) => void copyPathsToClipboard(pane) },
  { keys: ["b"], act: () => toggleSidebar() },
  { keys: ["i", "I"], when: without("⌥"), act: () => togglePreview() },
  { keys: ["t"], act: (pane) => void newTab(pane) },
  { keys: ["w"], act: (pane) => void closeActiveTab(pane) },
  { keys: ["1", "2", "3", "4", "5", "6", "7", "8", "9"], act: (pane, event) => void switchTab(pane, Number(event.key) - 1) },
  { keys: ["d", "D"], act: () => void duplicateSelection() },
  { keys: ["e", "E"], act: () => void zipOrExtract() },
  { keys: ["v", "V"], act: (pane) => void pasteFromClipboard(pane) },
  { keys: ["Backspace"], act: (_, event) => void deleteSelection(held(event, "⇧")) },
  {
    // "Z" comes with ⇧ or Caps Lock.
    keys: ["z", "Z"],
    act: () => {
      // Without a deletion to undo, the key keeps its default.
      if (undoSlot() == null) return false;
      void undoLastDelete();
    },
  },
  { keys: ["f", "F"], act: () => void openSearch() },
  { keys: ["k", "K"], act: () => void connectToServer() },
  {
    keys: ["i", "I"],
    when: withHeld("⌥"),
    act: (pane) => {
      const entry = appStore[pane].entries[appStore[pane].cursor];
      if (!entry) return false;
      void openProperties(entry.path);
    },
  },
];

/** Keys that act with ⌃ (the Super key) held alone. */
export const controlRows: readonly KeyRow[] = [{ keys: ["t", "T"], act: (pane) => void openTerminalInPane(pane) }];

// Runs the first row for the key; true when one answered it.
function runRow(rows: readonly KeyRow[], pane: PaneId, event: KeyboardEvent): boolean {
  const row = rows.find((r) => r.keys.includes(event.key) && (r.when?.(event) ?? true));
  if (!row) return false;
  if (row.act(pane, event) !== false) event.preventDefault();
  return true;
}

function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return true;
  return target.isContentEditable || target.closest("[contenteditable]:not([contenteditable='false'])") !== null;
}

// One character as the user reads it (a letter outside the basic plane is two code units).
function isCharacter(key: string): boolean {
  return [...key].length === 1;
}

/** The window's "keydown" handler. */
export function keyHandler(event: KeyboardEvent): void {
  if (isTextTarget(event.target)) return;
  if (document.querySelector(".modal-backdrop, .search-overlay")) return;
  // Behind an open context menu a key would act on rows the menu is about; Escape closes it as a
  // press on its backdrop does.
  const menus = document.querySelectorAll(".ctx-backdrop");
  if (menus.length > 0) {
    if (event.key === "Escape") {
      event.preventDefault();
      for (const backdrop of menus) backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    }
    return;
  }

  const pane = appStore.active;
  const command = held(event, "⌘");
  const option = held(event, "⌥");
  const control = held(event, "⌃");

  // ⌥ changes the character a digit key types; its physical code tells which one it is.
  const favourite = option && !command && !control ? /^Digit([1-9])$/.exec(event.code) : null;
  if (favourite) {
    event.preventDefault();
    window.dispatchEvent(new CustomEvent("tandemix:open-favorite", { detail: Number(favourite[1]) - 1 }));
    return;
  }
  if (runRow(anyModifierRows, pane, event)) return;
  if (command) {
    // A ⌘ key without a row is left to the application menu.
    runRow(commandRows, pane, event);
    return;
  }
  if (control && !option) {
    runRow(controlRows, pane, event);
    return;
  }
  if (option || control) return;
  if (event.key === "/") {
    event.preventDefault();
    requestFilterFocus(pane);
    return;
  }
  if (isCharacter(event.key) && event.key !== " ") typeAhead(pane, event.key);
}
