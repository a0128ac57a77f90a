// The page's composition: every view and flow that is built takes its place in the frame here.
// The frame's own modules never import a view; this file, loaded once by the page's script, does.
import { deleteSelection, runUndoCleanup, undoLastDelete, undoSlot } from "./browse/deleteFlow";
import { FilePane } from "./browse/FilePane";
import { setDropEffect, setDropTarget } from "./browse/dropIndicator";
import { frameParts } from "./frame/frameParts";
import { askConflict } from "./jobs/conflictQuestion";
import { ConflictDialog } from "./jobs/ConflictDialog";
import { copyMoveToOtherPane, runCopyMove } from "./jobs/copyMove";
import { JobBar } from "./jobs/JobBar";
import { SyncDialog } from "./jobs/SyncDialog";
import { syncFolderToOtherPane, syncTowards } from "./jobs/syncFlows";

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
  deleteSelection,
  undoSlot,
  undoLastDelete,
  runUndoCleanup,
});
