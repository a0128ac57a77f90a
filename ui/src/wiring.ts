// The page's composition: every view and flow that is built takes its place in the frame here.
// The frame's own modules never import a view; this file, loaded once by the page's script, does.
import { FilePane } from "./browse/FilePane";
import { setDropEffect, setDropTarget } from "./browse/dropIndicator";
import { frameParts } from "./frame/frameParts";
import { BatchRenameDialog } from "./browse/BatchRenameDialog";
import { openBatchRename } from "./browse/batchRename";

Object.assign(frameParts, { FilePane, setDropEffect, setDropTarget });
Object.assign(frameParts, { BatchRenameDialog, openBatchRename });
