// A pane's open context menu: a backdrop over the window, the menu at the mouse position moved
// to stay 8 pixels inside the window, and the two open-with submenus.
import { For, Match, onCleanup, onMount, Switch } from "solid-js";
import { Portal } from "solid-js/web";
import type { PaneId } from "../frame/storeTypes";
import { emptyMenu, rowMenu, type MenuEntry } from "./paneMenu";
import { OpenWithSubmenu, createOpenWithList } from "./OpenWithSubmenu";

export interface OpenMenu {
  kind: "row" | "empty";
  x: number;
  y: number;
}

const margin = 8;

/** Where a box of `size` placed at `at` stays `margin` inside a window of `limit`. */
export function placeInside(at: number, size: number, limit: number): number {
  return at + size > limit - margin ? Math.max(margin, limit - size - margin) : at;
}

export function PaneContextMenu(props: { pane: PaneId; menu: OpenMenu; close: () => void }) {
  let box!: HTMLDivElement;
  const entries: MenuEntry[] = props.menu.kind === "row" ? rowMenu(props.pane) : emptyMenu(props.pane);
  const apps = createOpenWithList(props.pane);

  onMount(() => {
    box.style.setProperty("--cx", `${props.menu.x}px`);
    box.style.setProperty("--cy", `${props.menu.y}px`);
    const rect = box.getBoundingClientRect();
    box.style.setProperty("--cx", `${placeInside(props.menu.x, rect.width, window.innerWidth)}px`);
    box.style.setProperty("--cy", `${placeInside(props.menu.y, rect.height, window.innerHeight)}px`);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      props.close();
    };
    window.addEventListener("keydown", onKey, true);
    onCleanup(() => window.removeEventListener("keydown", onKey, true));
  });

  const dismiss = (event: Event) => {
    event.preventDefault();
    props.close();
  };
  return (
    <Portal>
      <div class="ctx-backdrop" onMouseDown={dismiss} onContextMenu={dismiss} />
      <div ref={box} class="ctx-menu" role="menu" onContextMenu={(event) => event.preventDefault()}>
        <For each={entries}>
          {(entry) => (
            <Switch>
              <Match when={entry.kind === "sep"}>
                <div class="ctx-sep" />
              </Match>
              <Match when={entry.kind === "openWith" && entry}>
                {(sub) => <OpenWithSubmenu label={sub().label} permanent={sub().permanent} apps={apps} close={props.close} />}
              </Match>
              <Match when={entry.kind === "item" && entry}>
                {(it) => (
                  <div
                    class="ctx-item"
                    classList={{ danger: !!it().danger, disabled: !it().run }}
                    role="menuitem"
                    aria-disabled={!it().run}
                    data-key={it().key}
                    onClick={(event) => {
                      const run = it().run;
                      if (!run) return;
                      props.close();
                      const failed = (error: unknown) => console.error(`${it().key} failed`, error);
                      try {
                        // Called at once: the clipboard accepts text only during the click.
                        Promise.resolve(run(event)).catch(failed);
                      } catch (error) {
                        failed(error);
                      }
                    }}
                  >
                    {it().label}
                  </div>
                )}
              </Match>
            </Switch>
          )}
        </For>
      </div>
    </Portal>
  );
}
