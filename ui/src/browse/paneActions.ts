// What the pane's rows and menu items do with entries: open them, hand them to other programs,
// copy them or their paths. A file that does not open says why in a dialog; the failures the
// pane's design leaves to the console (clipboard, terminal, editor, drags) only reach it.
import { commandBridge } from "../frame/commandBridge";
import { errorDialog } from "../frame/modalDialogs";
import { shellOperation } from "../frame/shell";
import { navigateTo } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { errorText } from "../i18n";
import { isAppBundle } from "./entryFormat";

const logFailure = (what: string) => (error: unknown) => console.error(what, error);
const showFailure = (error: unknown) => errorDialog(errorText(error));

/** Opens an entry: a folder in the pane, an application bundle or a file with its default program. */
export function openEntry(pane: PaneId, entry: DirEntry): Promise<unknown> {
  if (entry.isDir && !isAppBundle(entry)) return navigateTo(pane, entry.path);
  return commandBridge.openDefault(entry.path).catch(showFailure);
}

/** Puts the entries on the system clipboard as files. */
export function copyFilesToClipboard(entries: DirEntry[]): Promise<unknown> {
  return commandBridge.clipboardWriteFiles(entries.map((e) => e.path)).catch(logFailure("clipboardWriteFiles failed"));
}

/** Opens a file in the text editor. */
export function openInEditor(entry: DirEntry): Promise<unknown> {
  return commandBridge.openInEditor(entry.path).catch(logFailure("openInEditor failed"));
}

/** Opens a terminal in `path`. */
export function openTerminalAt(path: string): Promise<unknown> {
  return commandBridge.openTerminal(path).catch(logFailure("openTerminal failed"));
}

/** Shows the entry in the system's quick preview. */
export function quickLook(entry: DirEntry): Promise<unknown> {
  return commandBridge.quickLook(entry.path).catch(showFailure);
}

// The document's copy command on a hidden text area, for pages the clipboard interface refuses.
function copyThroughTextArea(text: string): void {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  try {
    area.select();
    document.execCommand("copy");
  } catch {
    // Nothing more to try.
  } finally {
    area.remove();
  }
}

/** Copies the entries' paths, one per line, as text; nothing for no entries. */
export async function copyPathsAsText(entries: DirEntry[]): Promise<void> {
  if (entries.length === 0) return;
  const text = entries.map((e) => e.path).join("\n");
  try {
    if (!navigator.clipboard) throw new Error("no clipboard");
    await navigator.clipboard.writeText(text);
  } catch {
    copyThroughTextArea(text);
  }
}

/** Hands the entries to the system as a file drag (copy), with the program's drag image. */
export async function startNativeDrag(entries: DirEntry[]): Promise<void> {
  if (entries.length === 0) return;
  try {
    const icon = await commandBridge.dragIconPath();
    await shellOperation("drag", "start_drag", { item: entries.map((e) => e.path), icon, mode: "copy" });
  } catch (error) {
    console.error("native drag failed", error);
  }
}
