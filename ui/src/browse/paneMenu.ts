// The items of a pane's two context menus, as data: what each shows and does. An item whose flow
// is not part of this build has no action and is drawn disabled.
import { frameParts, type FrameParts } from "../frame/frameParts";
import { held } from "../frame/keys";
import { appStore, navigateTo, reloadPane, toggleHidden, togglePreview } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { openDiskImage } from "./diskImage";
import { isAppBundle } from "./entryFormat";
import {
  copyFilesToClipboard,
  copyPathsAsText,
  openEntry,
  openInEditor,
  openTerminalAt,
  quickLook,
} from "./paneActions";
import { selectedOrCursorEntries } from "./paneSelection";

export type MenuEntry =
  | { kind: "sep" }
  | { kind: "item"; key: string; label: string; run?: (event: MouseEvent) => unknown; danger?: boolean }
  | { kind: "openWith"; key: string; label: string; permanent: boolean };

type ItemEntry = Extract<MenuEntry, { kind: "item" }>;

const sep: MenuEntry = { kind: "sep" };

function item(key: string, run: ((event: MouseEvent) => unknown) | undefined, params?: Record<string, unknown>): ItemEntry {
  return { kind: "item", key, label: translate(key, params), run };
}

// The action of a flow of another view, when this build has it.
function flow<K extends keyof FrameParts>(parts: FrameParts, name: K, call: (f: NonNullable<FrameParts[K]>) => unknown) {
  const f = parts[name];
  return f ? () => call(f as NonNullable<FrameParts[K]>) : undefined;
}

const endsWith = (entry: DirEntry | undefined, suffix: string) =>
  !!entry && !entry.isDir && entry.name.toLowerCase().endsWith(suffix);

/** The menu of a right click on a row, for the pane's selection (or cursor entry). */
export function rowMenu(pane: PaneId, parts: FrameParts = frameParts): MenuEntry[] {
  const selection = selectedOrCursorEntries(pane);
  const first = selection[0] as DirEntry | undefined;
  const count = selection.length;
  const side = (left: string, right: string) => (pane === "left" ? left : right);
  // "… ({count})" for more than one entry.
  const many = (one: string, several: string, run: ((event: MouseEvent) => unknown) | undefined) =>
    count > 1 ? item(several, run, { count }) : item(one, run);

  const menu: MenuEntry[] = [item("pane.ctx.open", first && (() => openEntry(pane, first)))];
  if (first && !first.isDir) {
    menu.push(
      { kind: "openWith", key: "pane.ctx.openWith", label: translate("pane.ctx.openWith"), permanent: false },
      { kind: "openWith", key: "pane.ctx.openWithAlways", label: translate("pane.ctx.openWithAlways"), permanent: true },
    );
  }
  menu.push(item("pane.ctx.quickLook", first && (() => quickLook(first))), sep);

  menu.push(item("pane.ctx.rename", flow(parts, "startInlineRename", (f) => f())));
  if (count >= 2) menu.push(item("pane.ctx.multiRename", flow(parts, "openBatchRename", (f) => f()), { count }));
  menu.push(item("pane.ctx.duplicate", flow(parts, "duplicateSelection", (f) => f())), sep);

  menu.push(
    item(side("pane.ctx.copyToRight", "pane.ctx.copyToLeft"), flow(parts, "copyMoveToOtherPane", (f) => f("copy"))),
    item(side("pane.ctx.moveToRight", "pane.ctx.moveToLeft"), flow(parts, "copyMoveToOtherPane", (f) => f("move"))),
    item(side("pane.ctx.symlinkToRight", "pane.ctx.symlinkToLeft"), flow(parts, "createLinksInOtherPane", (f) => f("symlink"))),
  );
  if (count === 1 && first!.isDir) {
    menu.push(item(side("pane.ctx.syncToRight", "pane.ctx.syncToLeft"), flow(parts, "syncFolderToOtherPane", (f) => f())));
  }
  menu.push(sep);

  menu.push(
    item("pane.ctx.newFolder", flow(parts, "createFolderPrompt", (f) => f())),
    item("pane.ctx.newFile", flow(parts, "createFilePrompt", (f) => f())),
    sep,
  );

  menu.push(item(endsWith(first, ".zip") ? "pane.ctx.extract" : "pane.ctx.zip", flow(parts, "zipOrExtract", (f) => f())));
  if (endsWith(first, ".dmg")) menu.push(item("pane.ctx.mountDmg", () => openDiskImage(pane, first!.path)));
  if (first && isAppBundle(first)) menu.push(item("pane.ctx.packageContents", () => navigateTo(pane, first.path)));
  menu.push(sep);

  const deleteSelection = parts.deleteSelection;
  // ⇧ held during the click deletes without asking.
  const trash = deleteSelection && ((event: MouseEvent) => deleteSelection(held(event, "⇧")));
  menu.push({ ...many("pane.ctx.trash", "pane.ctx.trashN", trash), danger: true }, sep);

  menu.push(
    many("pane.ctx.copy", "pane.ctx.copyN", () => copyFilesToClipboard(selection)),
    item("pane.ctx.paste", flow(parts, "pasteFromClipboard", (f) => f(pane))),
    many("pane.ctx.copyPath", "pane.ctx.copyPathN", () => copyPathsAsText(selection)),
  );
  if (count === 1 && !first!.isDir) menu.push(item("pane.ctx.openInEditor", () => openInEditor(first!)));
  menu.push(
    item("pane.ctx.openTerminal", () => openTerminalAt(first?.path ?? appStore[pane].cwd)),
    item("pane.ctx.properties", first && flow(parts, "openProperties", (f) => f(first.path))),
  );
  return menu;
}

/** The menu of a right click on the pane's empty area. */
export function emptyMenu(pane: PaneId, parts: FrameParts = frameParts): MenuEntry[] {
  return [
    item("pane.ctx.paste", flow(parts, "pasteFromClipboard", (f) => f(pane))),
    sep,
    item("pane.ctx.newFolder", flow(parts, "createFolderPrompt", (f) => f())),
    item("pane.ctx.newFile", flow(parts, "createFilePrompt", (f) => f())),
    item("pane.ctx.refresh", () => reloadPane(pane)),
    sep,
    // "Here" is the folder the pane shows, whatever the cursor stands on.
    item("pane.ctx.openTerminal", appStore[pane].cwd ? () => openTerminalAt(appStore[pane].cwd) : undefined),
    sep,
    item(appStore.showHidden ? "pane.ctx.hiddenHide" : "pane.ctx.hiddenShow", () => toggleHidden()),
    item(appStore.previewVisible ? "pane.ctx.previewHide" : "pane.ctx.previewShow", () => togglePreview()),
  ];
}
