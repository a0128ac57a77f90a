// The items of a pane's two context menus, as data: what each shows and does. An item without an
// action (nothing to open, no folder shown) is drawn disabled.
import { held } from "../frame/keys";
import { appStore, navigateTo, reloadPane, toggleHidden, togglePreview } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { copyMoveToOtherPane } from "../jobs/copyMove";
import { syncFolderToOtherPane } from "../jobs/syncFlows";
import { openBatchRename } from "./batchRename";
import { deleteSelection } from "./deleteFlow";
import { openDiskImage } from "./diskImage";
import { isAppBundle } from "./entryFormat";
import {
  createFilePrompt,
  createFolderPrompt,
  createLinksInOtherPane,
  duplicateSelection,
  pasteFromClipboard,
  startInlineRename,
  zipOrExtract,
} from "./fileFlows";
import {
  copyFilesToClipboard,
  copyPathsAsText,
  openEntry,
  openInEditor,
  openTerminalAt,
  quickLook,
} from "./paneActions";
import { selectedOrCursorEntries } from "./paneSelection";
import { openProperties } from "./properties";

export type MenuEntry =
  | { kind: "sep" }
  | { kind: "item"; key: string; label: string; run?: (event: MouseEvent) => unknown; danger?: boolean }
  | { kind: "openWith"; key: string; label: string; permanent: boolean };

type ItemEntry = Extract<MenuEntry, { kind: "item" }>;

const sep: MenuEntry = { kind: "sep" };

function item(key: string, run: ((event: MouseEvent) => unknown) | undefined, params?: Record<string, unknown>): ItemEntry {
  return { kind: "item", key, label: translate(key, params), run };
}

const endsWith = (entry: DirEntry | undefined, suffix: string) =>
  !!entry && !entry.isDir && entry.name.toLowerCase().endsWith(suffix);

/** The menu of a right click on a row, for the pane's selection (or cursor entry). */
export function rowMenu(pane: PaneId): MenuEntry[] {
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

  menu.push(item("pane.ctx.rename", () => startInlineRename()));
  if (count >= 2) menu.push(item("pane.ctx.multiRename", () => openBatchRename(), { count }));
  menu.push(item("pane.ctx.duplicate", () => duplicateSelection()), sep);

  menu.push(
    item(side("pane.ctx.copyToRight", "pane.ctx.copyToLeft"), () => copyMoveToOtherPane("copy")),
    item(side("pane.ctx.moveToRight", "pane.ctx.moveToLeft"), () => copyMoveToOtherPane("move")),
    item(side("pane.ctx.symlinkToRight", "pane.ctx.symlinkToLeft"), () => createLinksInOtherPane("symlink")),
  );
  if (count === 1 && first!.isDir) {
    menu.push(item(side("pane.ctx.syncToRight", "pane.ctx.syncToLeft"), () => syncFolderToOtherPane()));
  }
  menu.push(sep);

  menu.push(
    item("pane.ctx.newFolder", () => createFolderPrompt()),
    item("pane.ctx.newFile", () => createFilePrompt()),
    sep,
  );

  menu.push(item(endsWith(first, ".zip") ? "pane.ctx.extract" : "pane.ctx.zip", () => zipOrExtract()));
  if (endsWith(first, ".dmg")) menu.push(item("pane.ctx.mountDmg", () => openDiskImage(pane, first!.path)));
  if (first && isAppBundle(first)) menu.push(item("pane.ctx.packageContents", () => navigateTo(pane, first.path)));
  menu.push(sep);

  // ⇧ held during the click deletes without asking.
  const trash = (event: MouseEvent) => deleteSelection(held(event, "⇧"));
  menu.push({ ...many("pane.ctx.trash", "pane.ctx.trashN", trash), danger: true }, sep);

  menu.push(
    many("pane.ctx.copy", "pane.ctx.copyN", () => copyFilesToClipboard(selection)),
    item("pane.ctx.paste", () => pasteFromClipboard(pane)),
    many("pane.ctx.copyPath", "pane.ctx.copyPathN", () => copyPathsAsText(selection)),
  );
  if (count === 1 && !first!.isDir) menu.push(item("pane.ctx.openInEditor", () => openInEditor(first!)));
  menu.push(
    item("pane.ctx.openTerminal", () => openTerminalAt(first?.path ?? appStore[pane].cwd)),
    item("pane.ctx.properties", first && (() => openProperties(first.path))),
  );
  return menu;
}

/** The menu of a right click on the pane's empty area. */
export function emptyMenu(pane: PaneId): MenuEntry[] {
  return [
    item("pane.ctx.paste", () => pasteFromClipboard(pane)),
    sep,
    item("pane.ctx.newFolder", () => createFolderPrompt()),
    item("pane.ctx.newFile", () => createFilePrompt()),
    item("pane.ctx.refresh", () => reloadPane(pane)),
    sep,
    // "Here" is the folder the pane shows, whatever the cursor stands on.
    item("pane.ctx.openTerminal", appStore[pane].cwd ? () => openTerminalAt(appStore[pane].cwd) : undefined),
    sep,
    item(appStore.showHidden ? "pane.ctx.hiddenHide" : "pane.ctx.hiddenShow", () => toggleHidden()),
    item(appStore.previewVisible ? "pane.ctx.previewHide" : "pane.ctx.previewShow", () => togglePreview()),
  ];
}
