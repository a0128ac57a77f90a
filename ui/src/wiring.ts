// The page's composition: every view and flow that is built takes its place in the frame here.
// The frame's own modules never import a view; this file, loaded once by the page's script, does.
import { FilePane } from "./browse/FilePane";
import { setDropEffect, setDropTarget } from "./browse/dropIndicator";
import { FunctionKeyBar } from "./browse/FunctionKeyBar";
import { HelpBar } from "./browse/HelpBar";
import { Sidebar } from "./browse/Sidebar";
import { StatusBar } from "./browse/StatusBar";
import { frameParts } from "./frame/frameParts";

Object.assign(frameParts, { FilePane, setDropEffect, setDropTarget });
Object.assign(frameParts, { Sidebar, StatusBar, FunctionKeyBar, HelpBar });
