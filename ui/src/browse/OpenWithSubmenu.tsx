// "Open With" and "Always Open With": the applications for the first selected entry, loaded once
// per menu opening on the first hover, then "Other …". Both act on the selected files only.
import { createSignal, For, Match, Switch } from "solid-js";
import type { PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { FileIcon } from "./FileIcon";
import { openFilesWith, openFilesWithOther, openWithApps, type OpenWithApp } from "./openWith";
import { selectedOrCursorEntries } from "./paneSelection";

const submenuWidth = 240;
const margin = 8;

export interface OpenWithList {
  apps: () => OpenWithApp[] | null;
  /** Starts loading the list unless it is loaded or loading. */
  load: () => void;
  pane: PaneId;
}

/** The application list of one menu opening. */
export function createOpenWithList(pane: PaneId): OpenWithList {
  const [apps, setApps] = createSignal<OpenWithApp[] | null>(null);
  let loading = false;
  return {
    apps,
    pane,
    load() {
      if (loading || apps() !== null) return;
      const first = selectedOrCursorEntries(pane)[0];
      if (!first) return;
      loading = true;
      void openWithApps(first.path).then((list) => setApps(list));
    },
  };
}

export function OpenWithSubmenu(props: { label: string; permanent: boolean; apps: OpenWithList; close: () => void }) {
  const [flip, setFlip] = createSignal(false);
  const act = (open: (selection: ReturnType<typeof selectedOrCursorEntries>) => Promise<void>) => {
    const selection = selectedOrCursorEntries(props.apps.pane);
    props.close();
    void open(selection);
  };
  const appLabel = (app: OpenWithApp) =>
    app.isDefault && !props.permanent ? translate("pane.ctx.openWithDefault", { name: app.name }) : app.name;
  return (
    <div
      class="ctx-item ctx-sub"
      role="menuitem"
      aria-haspopup="menu"
      onMouseEnter={(event) => {
        setFlip(event.currentTarget.getBoundingClientRect().right + submenuWidth > window.innerWidth - margin);
        props.apps.load();
      }}
    >
      {props.label}
      <span class="ctx-sub-arrow">›</span>
      <div class="ctx-submenu" classList={{ flip: flip() }} role="menu">
        <Switch>
          <Match when={props.apps.apps() === null}>
            <div class="ctx-hint">{translate("pane.ctx.openWithLoading")}</div>
          </Match>
          <Match when={props.apps.apps()!.length === 0}>
            <div class="ctx-hint">{translate("pane.ctx.openWithEmpty")}</div>
          </Match>
          <Match when={props.apps.apps()}>
            {(apps) => (
              <For each={apps()}>
                {(app) => (
                  <div
                    class="ctx-item ctx-app"
                    role="menuitem"
                    onClick={(event) => {
                      event.stopPropagation();
                      act((selection) => openFilesWith(selection, app, props.permanent));
                    }}
                  >
                    <FileIcon path={app.path} fallback="📦" />
                    <span class="ctx-app-name">{appLabel(app)}</span>
                  </div>
                )}
              </For>
            )}
          </Match>
        </Switch>
        <div class="ctx-sep" />
        <div
          class="ctx-item"
          role="menuitem"
          onClick={(event) => {
            event.stopPropagation();
            act((selection) => openFilesWithOther(selection, props.permanent));
          }}
        >
          {translate("pane.ctx.openWithOther")}
        </div>
      </div>
    </div>
  );
}
