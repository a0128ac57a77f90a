// The page's composition: every view and flow that is built takes its place in the frame here.
// The frame's own modules never import a view; this file, loaded once by the page's script, does.
import { FilePane } from "./browse/FilePane";
import { setDropEffect, setDropTarget } from "./browse/dropIndicator";
import { PreviewPane } from "./browse/PreviewPane";
import { PropertiesDialog } from "./browse/PropertiesDialog";
import { openProperties } from "./browse/properties";
import { openSearch } from "./browse/search";
import { SearchOverlay } from "./browse/SearchOverlay";
import { frameParts } from "./frame/frameParts";

Object.assign(frameParts, { FilePane, setDropEffect, setDropTarget });
Object.assign(frameParts, { PreviewPane, SearchOverlay, PropertiesDialog, openSearch, openProperties });
