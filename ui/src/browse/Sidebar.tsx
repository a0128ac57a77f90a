// The sidebar at the left of the panes: favourites, local volumes, network drives, sync profiles
// and, when there are any, remote-desktop profiles. Made afresh each time it is shown; hiding it
// stops its poll and removes its listeners.
import { createEffect, For, on, onCleanup, onMount, Show } from "solid-js";
import { canonicalPath } from "../frame/navigation";
import { displayName } from "../frame/displayName";
import { syncProfiles } from "../drives/profileStores";
import { appStore, mountsVersion } from "../frame/store";
import { translate } from "../i18n";
import { runSyncProfile } from "../jobs/syncProfileFlows";
import { removeFavorite } from "./favoriteEdits";
import { createNetworkFlows } from "../drives/networkFlows";
import { createSidebarModel, isNetworkKind, openInActivePane, type SidebarModel } from "./sidebarModel";
import { SidebarFavorites, startRename } from "./SidebarFavorites";
import { SidebarMenu } from "./SidebarMenu";
import { SidebarNetwork } from "../drives/SidebarNetwork";

function Volumes(props: { model: SidebarModel }) {
  const model = props.model;
  const local = () => model.volumes().filter((v) => !isNetworkKind(v.kind));
  const cwd = () => canonicalPath(appStore[appStore.active].cwd);
  return (
    <>
      <div class="sb-section">
        <span>{translate("sidebar.volumes")}</span>
      </div>
      <For each={local()} fallback={<div class="sb-empty">{translate("sidebar.none")}</div>}>
        {(volume) => (
          <div
            class="sb-item"
            classList={{ active: cwd() !== "" && cwd() === canonicalPath(volume.path) }}
            title={displayName(volume.path)}
            onClick={() => void openInActivePane(volume.path)}
            onContextMenu={(event) => {
              event.preventDefault();
              model.openVolumeMenu(volume, { x: event.clientX, y: event.clientY });
            }}
          >
            <span class="sb-icon">{"\u{1F4BD}"}</span>
            <span class="sb-label">{displayName(volume.name)}</span>
            <button
              class="sb-eject"
              title={translate("sidebar.eject")}
              onClick={(event) => {
                event.stopPropagation();
                void model.ejectVolumeEntry(volume);
              }}
            >
              {"\u23CF"}
            </button>
          </div>
        )}
      </For>
    </>
  );
}

function SyncProfiles() {
  return (
    <>
      <div class="sb-section">
        <span>{translate("sidebar.syncProfiles")}</span>
      </div>
      <For each={syncProfiles()} fallback={<div class="sb-empty">{translate("sidebar.none")}</div>}>
        {(profile) => (
          <button
            class="sb-item sb-sync-profile"
            title={`${displayName(profile.src)} \u2192 ${displayName(profile.dst)}`}
            disabled={!!appStore.job}
            onClick={() => void runSyncProfile(profile.id)}
          >
            <span class="sb-icon">{"\u21C4"}</span>
            <span class="sb-label">{profile.name}</span>
          </button>
        )}
      </For>
    </>
  );
}

function RemoteDesktop(props: { model: SidebarModel }) {
  const model = props.model;
  return (
    <Show when={model.rdpProfiles().length > 0}>
      <div class="sb-section">
        <span>{translate("sidebar.remoteDesktop")}</span>
      </div>
      <For each={model.rdpProfiles()}>
        {(profile) => {
          const busy = () => model.connecting() === profile.id;
          return (
            <button
              class="sb-item sb-rdp"
              title={busy() ? translate("rdp.connecting") : translate("rdp.connectTitle", { target: profile.host || profile.name })}
              disabled={model.connecting() !== null}
              onClick={() => void model.connectRdp(profile)}
            >
              <span class="sb-icon">{busy() ? "\u23F3" : "\u{1F5A5}"}</span>
              <span class="sb-label">{profile.name}</span>
            </button>
          );
        }}
      </For>
    </Show>
  );
}

function Menus(props: { model: SidebarModel }) {
  const model = props.model;
  return (
    <>
      <Show when={model.favoriteMenu()} keyed>
        {(menu) => (
          <SidebarMenu
            x={menu.x}
            y={menu.y}
            close={model.closeMenus}
            items={[
              { key: "sidebar.rename", run: () => startRename(model, menu.index) },
              {
                key: "sidebar.remove",
                danger: true,
                run: () => {
                  const next = removeFavorite(model.favorites(), menu.index);
                  if (next) return model.saveFavoriteList(next);
                },
              },
            ]}
          />
        )}
      </Show>
      <Show when={model.volumeMenu()} keyed>
        {(menu) => (
          <SidebarMenu
            x={menu.x}
            y={menu.y}
            close={model.closeMenus}
            items={[{ key: "sidebar.eject", run: () => model.ejectVolumeEntry(menu.volume) }]}
          />
        )}
      </Show>
    </>
  );
}

export function Sidebar() {
  const model = createSidebarModel();
  const flows = createNetworkFlows(model);

  createEffect(on(mountsVersion, () => void model.refreshDevices()));
  onMount(() => {
    const menuOpen = () => model.favoriteMenu() !== null || model.volumeMenu() !== null;
    const onClick = (event: MouseEvent) => {
      if (event.target instanceof Element && event.target.closest(".sidebar-ctx")) return;
      model.closeMenus();
    };
    // Ahead of the page's key handler: Escape closes an open menu and does nothing else.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !menuOpen()) return;
      event.preventDefault();
      event.stopPropagation();
      model.closeMenus();
    };
    const onFavorite = (event: Event) => {
      const index = (event as CustomEvent<unknown>).detail;
      if (typeof index === "number") model.openFavorite(index);
    };
    const onFocus = () => void model.loadRdpProfiles();
    window.addEventListener("click", onClick);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("tandemix:open-favorite", onFavorite);
    window.addEventListener("focus", onFocus);
    onCleanup(() => {
      window.removeEventListener("click", onClick);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("tandemix:open-favorite", onFavorite);
      window.removeEventListener("focus", onFocus);
    });
    void model.start();
  });
  onCleanup(() => model.discard());

  return (
    <aside class="sidebar">
      <SidebarFavorites model={model} />
      <Volumes model={model} />
      <SidebarNetwork model={model} flows={flows} />
      <SyncProfiles />
      <RemoteDesktop model={model} />
      <Menus model={model} />
    </aside>
  );
}
