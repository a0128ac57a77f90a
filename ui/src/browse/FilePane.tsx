// One side of the window: tab bar, path bar, filter bar and the rows of the pane's folder, with
// the context menus of its rows and its empty area. All it shows lives in `appStore`.
import { createSignal, Show } from "solid-js";
import { appStore, setActivePane } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { dropEffect, dropTarget } from "./dropIndicator";
import { FilterBar } from "./FilterBar";
import { PaneContextMenu, type OpenMenu } from "./PaneContextMenu";
import { PaneRows } from "./PaneRows";
import { PathBar } from "./PathBar";
import { TabBar } from "./TabBar";

export function FilePane(props: { id: PaneId }) {
  const [menu, setMenu] = createSignal<OpenMenu | null>(null);
  const classes = () => {
    let cls = "pane";
    if (appStore.active === props.id) cls += " active";
    if (dropTarget()?.pane === props.id) cls += ` dnd-target dnd-${dropEffect() ?? "move"}`;
    if (appStore.extendedView) cls += " extended";
    return cls;
  };
  return (
    <div class={classes()} data-pane={props.id} onMouseDown={() => setActivePane(props.id)}>
      <TabBar id={props.id} />
      <PathBar id={props.id} />
      <FilterBar id={props.id} />
      <PaneRows id={props.id} onContextMenu={(kind, x, y) => setMenu({ kind, x, y })} />
      {/* A fresh menu (and application list) for every opening. */}
      <Show when={menu()} keyed>
        {(open) => <PaneContextMenu pane={props.id} menu={open} close={() => setMenu(null)} />}
      </Show>
    </div>
  );
}
