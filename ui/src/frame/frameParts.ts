// The places where the frame mounts and calls the views and flows other modules build. Each module
// wires itself in with one line in ../wiring.ts when it lands (the frame's room imports no view);
// until then its place stays empty and the frame draws the shared `Unbuilt` element, disables the
// button or skips the step (see AppShell), and the file panes disable the menu items of its flows.
import type { Component } from "solid-js";
import type { ObjectStorageProfile } from "./profileStores";
import type { AskConflict } from "./promiseDrop";
import type { DirEntry, PaneId } from "./storeTypes";

/** A drop target: the pane under the pointer and the folder row there, if any. */
export interface DropTarget {
  pane: PaneId;
  folderIdx: number | null;
}

export type DropEffect = "copy" | "move";

/** An entry handed to a copy or move: at least its path, name and kind. */
export type CopyItem = Pick<DirEntry, "path" | "name" | "isDir" | "isSymlink" | "size" | "mtime" | "ext" | "hidden">;

/** A mouse drag inside the window: the pane it started in and what it carries. */
export interface MouseDragRecord {
  srcPane: PaneId;
  items: DirEntry[];
}

export interface FrameParts {
  // Visible regions: an empty one shows `Unbuilt`.
  Sidebar?: Component;
  FilePane?: Component<{ id: PaneId }>;
  PreviewPane?: Component;
  StatusBar?: Component;
  FunctionKeyBar?: Component;
  HelpBar?: Component;
  // Layers that show themselves; an empty one is simply absent.
  JobBar?: Component;
  ConflictDialog?: Component;
  BatchRenameDialog?: Component;
  SearchOverlay?: Component;
  SyncDialog?: Component;
  RemoteDialog?: Component;
  NfsDialog?: Component;
  NetworkProtocolChooser?: Component;
  ObjectStorageDialog?: Component;
  PropertiesDialog?: Component;
  AboutDialog?: Component;
  HelpDialog?: Component;
  LicenseDialog?: Component;
  // Flows and state.
  runUndoCleanup?: () => Promise<unknown>;
  undoSlot?: () => unknown;
  undoLastDelete?: () => Promise<unknown>;
  dragMode?: () => DropEffect;
  toggleDragMode?: () => void;
  setDropEffect?: (effect: DropEffect | null) => void;
  setDropTarget?: (target: DropTarget | null) => void;
  runCopyMove?: (kind: DropEffect, items: CopyItem[], destination: string, panes: PaneId[]) => Promise<unknown>;
  askConflict?: AskConflict;
  syncTowards?: (side: PaneId) => unknown;
  checkForUpdates?: (manual?: boolean) => Promise<unknown>;
  openAbout?: () => unknown;
  openHelp?: () => unknown;
  openLicense?: () => unknown;
  // Flows of other views that the file panes' menus, rows and filter bar call by name.
  startInlineRename?: () => unknown;
  commitInlineRename?: (newName: string) => unknown;
  cancelInlineRename?: () => unknown;
  openBatchRename?: () => unknown;
  duplicateSelection?: () => unknown;
  copyMoveToOtherPane?: (kind: DropEffect) => unknown;
  createLinksInOtherPane?: (kind: "symlink" | "alias") => unknown;
  syncFolderToOtherPane?: () => unknown;
  createFolderPrompt?: () => unknown;
  createFilePrompt?: () => unknown;
  zipOrExtract?: () => unknown;
  deleteSelection?: (skipConfirm: boolean) => unknown;
  pasteFromClipboard?: (pane: PaneId) => unknown;
  openProperties?: (path: string) => unknown;
  openSearch?: () => unknown;
  startMouseDrag?: (drag: MouseDragRecord, start: { x: number; y: number }) => unknown;
  // Flows and dialogs the sidebar starts.
  runSyncProfile?: (id: string) => unknown;
  openRemoteDialog?: (initial?: Record<string, unknown>) => unknown;
  openNfsDialog?: (prefill?: Record<string, unknown>) => unknown;
  openObjectStorageDialog?: (profile?: ObjectStorageProfile) => unknown;
  openNetworkProtocolChooser?: (webdavUrl?: string) => unknown;
  // The window's ⌘K.
  connectToServer?: () => unknown;
}

/** The wired parts of this page. */
export const frameParts: FrameParts = {};

/** Every place of the frame, in the order the frame uses them. */
export const framePartNames = [
  "Sidebar",
  "FilePane",
  "PreviewPane",
  "JobBar",
  "StatusBar",
  "FunctionKeyBar",
  "HelpBar",
  "ConflictDialog",
  "BatchRenameDialog",
  "SearchOverlay",
  "SyncDialog",
  "RemoteDialog",
  "NfsDialog",
  "NetworkProtocolChooser",
  "ObjectStorageDialog",
  "PropertiesDialog",
  "AboutDialog",
  "HelpDialog",
  "LicenseDialog",
  "runUndoCleanup",
  "undoSlot",
  "undoLastDelete",
  "dragMode",
  "toggleDragMode",
  "setDropEffect",
  "setDropTarget",
  "runCopyMove",
  "askConflict",
  "syncTowards",
  "checkForUpdates",
  "openAbout",
  "openHelp",
  "openLicense",
  "startInlineRename",
  "commitInlineRename",
  "cancelInlineRename",
  "openBatchRename",
  "duplicateSelection",
  "copyMoveToOtherPane",
  "createLinksInOtherPane",
  "syncFolderToOtherPane",
  "createFolderPrompt",
  "createFilePrompt",
  "zipOrExtract",
  "deleteSelection",
  "pasteFromClipboard",
  "openProperties",
  "openSearch",
  "startMouseDrag",
  "runSyncProfile",
  "openRemoteDialog",
  "openNfsDialog",
  "openObjectStorageDialog",
  "openNetworkProtocolChooser",
  "connectToServer",
] as const satisfies readonly (keyof FrameParts)[];

/** The visible regions that hold `Unbuilt` while missing; FilePane has two places. */
export const regionNames = ["Sidebar", "FilePane", "PreviewPane", "StatusBar", "FunctionKeyBar", "HelpBar"] as const;

/** The places nobody has wired yet. */
export function unbuiltParts(parts: FrameParts = frameParts): (keyof FrameParts)[] {
  return framePartNames.filter((name) => parts[name] === undefined);
}

// Fails to compile when a place is added to FrameParts but not to the list above.
type Unlisted = Exclude<keyof FrameParts, (typeof framePartNames)[number]>;
export const everyPartListed: [Unlisted] extends [never] ? true : never = true;
