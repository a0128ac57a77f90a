// One row of a pane: icon, name, size, time and, in the extended view, kind, creation time, owner
// and permissions. Its classes show cursor, selection, the drop target and the comparison.
import { createMemo, Show } from "solid-js";
import { appStore, compareStatus, selectionVersion } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { displayName } from "../frame/displayName";
import { dropTarget } from "./dropIndicator";
import { entryEmoji, formatEntrySize, formatEntryTime, kindText } from "./entryFormat";
import { FileIcon } from "./FileIcon";
import { RenameField } from "./RenameField";

export interface FileRowProps {
  pane: PaneId;
  entry: DirEntry;
  index: number;
}

function ownerText(entry: DirEntry): string {
  return entry.group ? `${entry.owner}:${entry.group}` : entry.owner;
}

export function FileRow(props: FileRowProps) {
  // A row is drawn for one entry and goes with it (rows are keyed by entry); only its index moves.
  // Its texts are made once, so a scroll that brings in a screen of rows does little work per row.
  const entry = props.entry;
  const name = displayName(entry.name);
  const size = formatEntrySize(entry.size, entry.isDir);
  const time = formatEntryTime(entry.mtime);
  const pane = () => appStore[props.pane];
  const editing = createMemo(() => appStore.editing?.pane === props.pane && appStore.editing.path === entry.path);
  const classes = () => {
    selectionVersion();
    let cls = "row";
    if (props.index === pane().cursor && appStore.active === props.pane) cls += " cursor";
    if (pane().selected.has(entry.path)) cls += " selected";
    const target = dropTarget();
    if (target?.pane === props.pane && target.folderIdx === props.index) cls += " dnd-over";
    const status = compareStatus(props.pane, entry);
    if (status) cls += ` cmp-${status}`;
    return cls;
  };
  return (
    <div class={classes()} data-index={props.index} draggable={!editing()}>
      <div class="name">
        <FileIcon path={entry.path} fallback={entryEmoji(entry)} nativeIcon={!pane().isNetwork} />
        <Show when={editing()} fallback={<span class="name-text" title={name}>{name}</span>}>
          <RenameField name={entry.name} />
        </Show>
      </div>
      <div class="size">{size}</div>
      <div class="mtime">{time}</div>
      <Show when={appStore.extendedView}>
        <div class="kind">{kindText(entry.kind)}</div>
        <div class="ctime">{entry.birthTime ? formatEntryTime(entry.birthTime) : ""}</div>
        <div class="owner">{ownerText(entry)}</div>
        <div class="mode">{entry.modeStr}</div>
      </Show>
    </div>
  );
}
