// One row of a pane: icon, name, size, time and, in the extended view, kind, creation time, owner
// and permissions. Its classes show cursor, selection, the drop target and the comparison.
import { Show } from "solid-js";
import { appStore, compareStatus, selectionVersion } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { displayName } from "./displayName";
import { dropTarget } from "./dropIndicator";
import { entryEmoji, formatEntrySize, formatEntryTime } from "./entryFormat";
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
  const pane = () => appStore[props.pane];
  const editing = () => appStore.editing?.pane === props.pane && appStore.editing.idx === props.index;
  const classes = () => {
    selectionVersion();
    let cls = "row";
    if (props.index === pane().cursor && appStore.active === props.pane) cls += " cursor";
    if (pane().selected.has(props.entry.path)) cls += " selected";
    const target = dropTarget();
    if (target?.pane === props.pane && target.folderIdx === props.index) cls += " dnd-over";
    const status = compareStatus(props.pane, props.entry);
    if (status) cls += ` cmp-${status}`;
    return cls;
  };
  return (
    <div class={classes()} data-index={props.index} draggable={!editing()}>
      <div class="name">
        <FileIcon path={props.entry.path} fallback={entryEmoji(props.entry)} nativeIcon={!pane().isNetwork} />
        <Show when={editing()} fallback={displayName(props.entry.name)}>
          <RenameField name={props.entry.name} />
        </Show>
      </div>
      <div class="size">{formatEntrySize(props.entry.size, props.entry.isDir)}</div>
      <div class="mtime">{formatEntryTime(props.entry.mtime)}</div>
      <Show when={appStore.extendedView}>
        <div class="kind">{props.entry.kind}</div>
        <div class="ctime">{props.entry.birthTime ? formatEntryTime(props.entry.birthTime) : ""}</div>
        <div class="owner">{ownerText(props.entry)}</div>
        <div class="mode">{props.entry.modeStr}</div>
      </Show>
    </div>
  );
}
