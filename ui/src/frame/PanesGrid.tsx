// The panes grid: sidebar, the two file panes and the preview, with a splitter between each.
import { createEffect, Show } from "solid-js";
import { FilePane } from "../browse/FilePane";
import { PreviewPane } from "../browse/PreviewPane";
import { Sidebar } from "../browse/Sidebar";
import { panesTemplate, startSplitterDrag, type SplitterKind } from "./layout";
import { appStore } from "./store";

export interface PanesGridProps {
  paneSplitterRef: (element: HTMLDivElement) => void;
}

export function PanesGrid(props: PanesGridProps) {
  let grid: HTMLDivElement | undefined;
  createEffect(() => {
    grid?.style.setProperty(
      "--panes-tpl",
      panesTemplate({
        sidebarVisible: appStore.sidebarVisible,
        previewVisible: appStore.previewVisible,
        sidebarWidth: appStore.sidebarWidth,
        previewWidth: appStore.previewWidth,
        paneSplit: appStore.paneSplit,
      }),
    );
  });
  const splitter = (kind: SplitterKind, ref?: (element: HTMLDivElement) => void) => (
    <div class="splitter" data-splitter={kind} ref={ref} onMouseDown={(event) => startSplitterDrag(kind, event, grid)} />
  );
  return (
    <div
      ref={grid}
      class="panes panes-grid"
      classList={{ "no-sidebar": !appStore.sidebarVisible, "with-preview": appStore.previewVisible }}
    >
      <Show when={appStore.sidebarVisible}>
        <Sidebar />
        {splitter("sidebar")}
      </Show>
      <FilePane id="left" />
      {splitter("split", props.paneSplitterRef)}
      <FilePane id="right" />
      <Show when={appStore.previewVisible}>
        {splitter("preview")}
        <PreviewPane />
      </Show>
    </div>
  );
}
