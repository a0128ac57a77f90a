// The scrolling rows area of a pane: column header, error or warning line, and the rows, drawn
// virtually above 500 entries. Mouse actions on rows are read here, once for all rows.
import { createEffect, createMemo, createSignal, For, on, Show } from "solid-js";
import { held } from "../frame/keys";
import { rawEntries } from "../frame/navigation";
import { appStore, selectOnly, selectRange, setActivePane, toggleSelect } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { ColumnHeader } from "./ColumnHeader";
import { FileRow } from "./FileRow";
import { startMouseDrag } from "./mouseDrag";
import { openEntry } from "./paneActions";
import { PaneErrorLine } from "./PaneErrorLine";
import { selectedOrCursorEntries } from "./paneSelection";
import { trackViewHeight } from "./viewHeight";
import { rowHeight, rowWindow } from "./virtualRows";

export interface PaneRowsProps {
  id: PaneId;
  /** A right click: on a row (already selected) or on the empty area. */
  onContextMenu: (kind: "row" | "empty", x: number, y: number) => void;
}

export function PaneRows(props: PaneRowsProps) {
  const pane = () => appStore[props.id];
  const [scrollTop, setScrollTop] = createSignal(0);
  let area!: HTMLDivElement;
  const viewHeight = trackViewHeight(() => area);

  const windowOfRows = createMemo(() => rowWindow(pane().entries.length, scrollTop(), viewHeight()), undefined, {
    equals: (a, b) => a.first === b.first && a.last === b.last && a.padBottom === b.padBottom,
  });
  const shown = createMemo(() => {
    const { first, last } = windowOfRows();
    void pane().entries;
    return rawEntries(props.id, "entries").slice(first, last);
  });

  // A new folder starts at the top.
  createEffect(
    on(
      () => pane().cwd,
      () => {
        area.scrollTop = 0;
        setScrollTop(0);
      },
      { defer: true },
    ),
  );

  // The cursor row stays in view when the cursor moves (keys, type-ahead, clicks at the edge); a
  // reload that keeps the cursor keeps the scroll offset too.
  createEffect(
    on(
      () => pane().cursor,
      (cursor) => {
        const header = area.querySelector<HTMLElement>(".col-header")?.offsetHeight ?? 0;
        const top = header + cursor * rowHeight;
        const view = area.clientHeight;
        if (view <= 0) return;
        if (top - header < area.scrollTop) area.scrollTop = top - header;
        else if (top + rowHeight > area.scrollTop + view) area.scrollTop = top + rowHeight - view;
      },
      { defer: true },
    ),
  );

  const rowAt = (event: MouseEvent): { index: number; entry: DirEntry } | null => {
    const row = (event.target as Element | null)?.closest?.(".row");
    const index = Number(row?.getAttribute("data-index"));
    if (!row || !Number.isInteger(index)) return null;
    const entry = pane().entries[index];
    return entry ? { index, entry } : null;
  };
  const isSelected = (entry: DirEntry) => pane().selected.has(entry.path);

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const hit = rowAt(event);
    if (!hit) return;
    const editing = appStore.editing;
    if (editing?.pane === props.id && editing.path === hit.entry.path) return;
    setActivePane(props.id);
    if (held(event, "⌘") || held(event, "⇧")) return;
    if (!isSelected(hit.entry)) selectOnly(props.id, hit.index);
    const items = selectedOrCursorEntries(props.id);
    if (items.length > 0) startMouseDrag({ srcPane: props.id, items }, { x: event.clientX, y: event.clientY });
  };
  const onClick = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const hit = rowAt(event);
    if (!hit) return;
    setActivePane(props.id);
    if (held(event, "⌘")) toggleSelect(props.id, hit.index);
    else if (held(event, "⇧")) selectRange(props.id, hit.index);
    else selectOnly(props.id, hit.index);
  };
  const onDoubleClick = (event: MouseEvent) => {
    const hit = rowAt(event);
    if (hit) void openEntry(props.id, hit.entry);
  };
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    setActivePane(props.id);
    const hit = rowAt(event);
    if (hit && !isSelected(hit.entry)) selectOnly(props.id, hit.index);
    props.onContextMenu(hit ? "row" : "empty", event.clientX, event.clientY);
  };
  // The browser's own drag would carry the row's text and take the pointer from the drag inside
  // the window, which hands the rows to the system's drag once the pointer leaves the window.
  const onDragStart = (event: DragEvent) => event.preventDefault();

  return (
    <div
      ref={area}
      class="table-scroll"
      onScroll={() => setScrollTop(area.scrollTop)}
      onMouseDown={onMouseDown}
      onClick={onClick}
      onDblClick={onDoubleClick}
      onContextMenu={onContextMenu}
      onDragStart={onDragStart}
    >
      <Show when={pane().error} fallback={<Warning id={props.id} />}>
        {(error) => <PaneErrorLine text={error()} />}
      </Show>
      <Show when={!pane().error}>
        <div class="rows">
          <ColumnHeader id={props.id} />
          <Show when={windowOfRows().virtual}>
            <div class="virt-pad" style={{ "--vh": `${windowOfRows().padTop}px` }} />
          </Show>
          <For each={shown()}>{(entry, i) => <FileRow pane={props.id} entry={entry} index={windowOfRows().first + i()} />}</For>
          <Show when={windowOfRows().virtual}>
            <div class="virt-pad" style={{ "--vh": `${windowOfRows().padBottom}px` }} />
          </Show>
        </div>
      </Show>
    </div>
  );
}

function Warning(props: { id: PaneId }) {
  return (
    <Show when={appStore[props.id].skipped > 0}>
      <div class="pane-warning">{translate("pane.skipped", { count: appStore[props.id].skipped })}</div>
    </Show>
  );
}
