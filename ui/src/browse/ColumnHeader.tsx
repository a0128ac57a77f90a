// The column titles; Name, Size and Modified sort the pane and show its direction.
import { For, Show } from "solid-js";
import { appStore, sortBy } from "../frame/store";
import type { PaneId, SortKey } from "../frame/storeTypes";
import { translate } from "../i18n";

const sortable: [SortKey, string, string][] = [
  ["name", "pane.col.name", "name"],
  ["size", "pane.col.size", "size"],
  ["mtime", "pane.col.modified", "mtime"],
];
const extended: [string, string][] = [
  ["pane.col.kind", "kind"],
  ["pane.col.created", "ctime"],
  ["pane.col.owner", "owner"],
  ["pane.col.perms", "mode"],
];

export function ColumnHeader(props: { id: PaneId }) {
  const pane = () => appStore[props.id];
  return (
    <div class="col-header">
      <For each={sortable}>
        {([key, label, cls]) => (
          <div class={cls} data-sort={key} onClick={() => sortBy(props.id, key)}>
            {translate(label)}
            <Show when={pane().sortKey === key}>
              <span class="sort-ind">{pane().sortDir === "asc" ? "▲" : "▼"}</span>
            </Show>
          </div>
        )}
      </For>
      <Show when={appStore.extendedView}>
        <For each={extended}>{([label, cls]) => <div class={cls}>{translate(label)}</div>}</For>
      </Show>
    </div>
  );
}
