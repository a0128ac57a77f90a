// The batch rename's preview: one row per item with its old and new name, or what stands in the
// way. Long selections draw only the rows in view, so a keystroke redraws a screenful.
import { createMemo, createSignal, Index, Show } from "solid-js";
import { displayName } from "../frame/displayName";
import type { RenamePlanItem } from "./renamePlan";
import { trackViewHeight } from "./viewHeight";
import { rowWindow } from "./virtualRows";

/** The height of a preview row in pixels, as the style sheet draws it. */
export const previewRowHeight = 24;

function PreviewRow(props: { row: RenamePlanItem }) {
  const state = () => (props.row.error !== undefined ? "err" : props.row.changed ? "ok" : "noop");
  return (
    <div class={`rn-pv-row ${state()}`}>
      <span class="rn-pv-old">
        <span class="rn-icon">{props.row.src.isDir ? "📁" : "📄"}</span>
        {displayName(props.row.src.name)}
      </span>
      <span class="rn-pv-arrow">{props.row.error !== undefined ? "⛔" : "➜"}</span>
      <span class="rn-pv-new">{props.row.error ?? displayName(props.row.newName)}</span>
    </div>
  );
}

export function RenamePreview(props: { rows: RenamePlanItem[] }) {
  const [scrollTop, setScrollTop] = createSignal(0);
  let area!: HTMLDivElement;
  const viewHeight = trackViewHeight(() => area);
  const shownRows = createMemo(() => rowWindow(props.rows.length, scrollTop(), viewHeight(), previewRowHeight));
  return (
    <div ref={area} class="rn-preview" onScroll={() => setScrollTop(area.scrollTop)}>
      <Show when={shownRows().virtual}>
        <div class="virt-pad" style={{ "--vh": `${shownRows().padTop}px` }} />
      </Show>
      <Index each={props.rows.slice(shownRows().first, shownRows().last)}>{(row) => <PreviewRow row={row()} />}</Index>
      <Show when={shownRows().virtual}>
        <div class="virt-pad" style={{ "--vh": `${shownRows().padBottom}px` }} />
      </Show>
    </div>
  );
}
