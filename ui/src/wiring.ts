// The page's composition: every view and flow that is built takes its place in the frame here.
// The frame's own modules never import a view; this file, loaded once by the page's script, does.
import { deleteSelection, runUndoCleanup, undoLastDelete, undoSlot } from "./browse/deleteFlow";
import { FilePane } from "./browse/FilePane";
import { setDropEffect, setDropTarget } from "./browse/dropIndicator";
import {
  cancelInlineRename,
  commitInlineRename,
  createFilePrompt,
  createFolderPrompt,
  createLinksInOtherPane,
  duplicateSelection,
  pasteFromClipboard,
  startInlineRename,
  zipOrExtract,
} from "./browse/fileFlows";
import { dragMode, startMouseDrag, toggleDragMode } from "./browse/mouseDrag";
import { PreviewPane } from "./browse/PreviewPane";
import { PropertiesDialog } from "./browse/PropertiesDialog";
import { openProperties } from "./browse/properties";
import { openSearch } from "./browse/search";
import { SearchOverlay } from "./browse/SearchOverlay";
import { BatchRenameDialog } from "./browse/BatchRenameDialog";
import { openBatchRename } from "./browse/batchRename";
import { FunctionKeyBar } from "./browse/FunctionKeyBar";
import { HelpBar } from "./browse/HelpBar";
import { Sidebar } from "./browse/Sidebar";
import { StatusBar } from "./browse/StatusBar";
import { frameParts } from "./frame/frameParts";
import { AboutDialog } from "./frame/info/AboutDialog";
import { HelpDialog, LicenseDialog } from "./frame/info/InfoWindows";
import { openAbout, openHelp, openLicense } from "./frame/info/infoState";
import { checkForUpdates } from "./frame/update";
import { askConflict } from "./jobs/conflictQuestion";
import { ConflictDialog } from "./jobs/ConflictDialog";
import { copyMoveToOtherPane, runCopyMove } from "./jobs/copyMove";
import { JobBar } from "./jobs/JobBar";
import { SyncDialog } from "./jobs/SyncDialog";
import { syncFolderToOtherPane, syncTowards } from "./jobs/syncFlows";
import { runSyncProfile } from "./jobs/syncProfileFlows";
import { NfsDialog } from "./network/NfsDialog";
import { openNfsDialog } from "./network/nfsDialogState";
import { connectToServer } from "./network/connectToServer";
import { NetworkProtocolChooser } from "./network/NetworkProtocolChooser";
import { openNetworkProtocolChooser } from "./network/protocolChooser";
import { ObjectStorageDialog } from "./remote/ObjectStorageDialog";
import { openObjectStorageDialog } from "./remote/objectStorageDialogState";
import { RemoteDialog } from "./remote/RemoteDialog";
import { openRemoteDialog } from "./remote/remoteDialogState";

Object.assign(frameParts, {
  FilePane,
  setDropEffect,
  setDropTarget,
  JobBar,
  ConflictDialog,
  SyncDialog,
  runCopyMove,
  askConflict,
  syncTowards,
  copyMoveToOtherPane,
  syncFolderToOtherPane,
  checkForUpdates,
  AboutDialog,
  HelpDialog,
  LicenseDialog,
  openAbout,
  openHelp,
  openLicense,
  createFolderPrompt,
  createFilePrompt,
  startInlineRename,
  commitInlineRename,
  cancelInlineRename,
  createLinksInOtherPane,
  duplicateSelection,
  zipOrExtract,
  pasteFromClipboard,
  startMouseDrag,
  dragMode,
  toggleDragMode,
  deleteSelection,
  undoSlot,
  undoLastDelete,
  runUndoCleanup,
  PreviewPane,
  SearchOverlay,
  PropertiesDialog,
  openSearch,
  openProperties,
  BatchRenameDialog,
  openBatchRename,
  Sidebar,
  StatusBar,
  FunctionKeyBar,
  HelpBar,
  runSyncProfile,
  NfsDialog,
  openNfsDialog,
  RemoteDialog,
  openRemoteDialog,
  ObjectStorageDialog,
  openObjectStorageDialog,
  NetworkProtocolChooser,
  openNetworkProtocolChooser,
  connectToServer,
});
