// The sidebar's context menu: for a favourite (rename, remove) or for a volume (eject), placed at
// the pointer through --cx and --cy.
import { For, type JSX } from "solid-js";
import { translate } from "../i18n";

export interface SidebarMenuItem {
  key: string;
  danger?: boolean;
  run: () => unknown;
}

export function SidebarMenu(props: { x: number; y: number; items: SidebarMenuItem[]; close: () => void }) {
  const place = (): JSX.CSSProperties => ({ "--cx": `${props.x}px`, "--cy": `${props.y}px` });
  return (
    <div class="ctx-menu sidebar-ctx" role="menu" style={place()} onContextMenu={(event) => event.preventDefault()}>
      <For each={props.items}>
        {(item) => (
          <div
            class="ctx-item"
            classList={{ danger: !!item.danger }}
            role="menuitem"
            data-key={item.key}
            onClick={() => {
              props.close();
              void item.run();
            }}
          >
            {translate(item.key)}
          </div>
        )}
      </For>
    </div>
  );
}
