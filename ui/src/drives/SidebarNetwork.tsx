// The sidebar's network section: its header with "＋" and one row per network drive.
import { For, Show } from "solid-js";
import type { SidebarModel } from "../browse/sidebarModel";
import { appStore } from "../frame/store";
import { translate } from "../i18n";
import type { NetworkFlows } from "./networkFlows";
import { networkRows, rowView } from "./networkRows";
import {
  nfsProfiles,
  objectStorageProfiles,
  remoteProfiles,
} from "./profileStores";

export function SidebarNetwork(props: { model: SidebarModel; flows: NetworkFlows }) {
  const { model, flows } = props;
  const rows = () =>
    networkRows({
      objectProfiles: objectStorageProfiles(),
      remoteProfiles: remoteProfiles(),
      nfsProfiles: nfsProfiles(),
      bookmarks: model.bookmarks(),
      drives: model.drives(),
      volumes: model.volumes(),
    });
  return (
    <>
      <div class="sb-section">
        <span>{translate("sidebar.network")}</span>
        <button class="sb-add" title={translate("network.addDrive")} onClick={() => flows.addDrive()}>
          {"\uFF0B"}
        </button>
      </div>
      <For each={rows()}>
        {(row) => {
          const view = () => rowView(row, model.busy(), appStore[appStore.active].cwd);
          return (
            <div
              class="sb-item"
              classList={{ active: view().active, disconnected: view().disconnected }}
              title={view().title}
              data-row={row.key}
              onClick={() => void flows.click(row)}
              onContextMenu={(event) => {
                if (row.kind !== "volume") return;
                event.preventDefault();
                model.openVolumeMenu(row.volume, { x: event.clientX, y: event.clientY });
              }}
            >
              <span class="sb-icon">{view().icon}</span>
              <span class="sb-label">{view().label}</span>
              <Show when={view().spin}>
                <span class="sb-spin">{"\u2026"}</span>
              </Show>
              <Show when={view().buttons.length > 0}>
                <span class="sb-actions">
                  <For each={view().buttons}>
                    {(button) => (
                      <button
                        class="sb-eject"
                        classList={{ "sb-remove": button.action === "remove" }}
                        title={button.title}
                        data-action={button.action}
                        onClick={(event) => {
                          event.stopPropagation();
                          void flows.act(row, button.action);
                        }}
                      >
                        {button.glyph}
                      </button>
                    )}
                  </For>
                </span>
              </Show>
            </div>
          );
        }}
      </For>
    </>
  );
}
