// The panes grid: sidebar, the two file panes and the preview, with a splitter between each.
import { createEffect, Show } from "solid-js";
import { displayName } from "./displayName";
import { frameParts } from "./frameParts";
import { panesTemplate, startSplitterDrag, type SplitterKind } from "./layout";
import { appStore } from "./store";
import type { PaneId } from "./storeTypes";
import { Unbuilt } from "./Unbuilt";

export interface PanesGridProps {
  paneSplitterRef: (element: HTMLDivElement) => void;
}

// Until the file pane is built, its place shows where the pane stands, so start-up can be seen.
function PanePlace(props: { id: PaneId }) {
  const FilePane = frameParts.FilePane;
  if (FilePane) return <FilePane id={props.id} />;
  return (
    <Unbuilt name="FilePane" class="pane" pane={props.id}>
      <div class="unbuilt-cwd">{displayName(appStore[props.id].cwd)}</div>
      <Show when={appStore[props.id].error}>{(error) => <div class="unbuilt-error">{displayName(error())}</div>}</Show>
    </Unbuilt>
  );
}

function Region(props: { name: "Sidebar" | "PreviewPane" }) {
  const View = frameParts[props.name];
  return View ? <View /> : <Unbuilt name={props.name} />;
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
        <Region name="Sidebar" />
        {splitter("sidebar")}
      </Show>
      <PanePlace id="left" />
      {splitter("split", props.paneSplitterRef)}
      <PanePlace id="right" />
      <Show when={appStore.previewVisible}>
        {splitter("preview")}
        <Region name="PreviewPane" />
      </Show>
    </div>
  );
}
