// The tabs of one pane and the "+" that opens another. A middle click closes a tab.
import { For, Show } from "solid-js";
import { appStore, closeTab, newTab, setActivePane, switchTab } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { displayName } from "../frame/displayName";
import { tabLabel } from "./pathText";

export function TabBar(props: { id: PaneId }) {
  const tabs = () => appStore.tabs[props.id];
  const activate = () => setActivePane(props.id);
  return (
    <div class="tab-bar" onMouseDown={activate}>
      <For each={tabs()}>
        {(tab, index) => (
          <div
            class="tab"
            classList={{ active: index() === appStore.activeTab[props.id] }}
            title={displayName(tab.cwd)}
            onClick={() => {
              activate();
              void switchTab(props.id, index());
            }}
            on:auxclick={(event) => {
              if (event.button !== 1) return;
              event.preventDefault();
              void closeTab(props.id, index());
            }}
          >
            <span class="tab-label">{tab.cwd === "" ? "—" : displayName(tabLabel(tab.cwd))}</span>
            <Show when={tabs().length > 1}>
              <button
                class="tab-close"
                title={translate("tab.close")}
                onClick={(event) => {
                  event.stopPropagation();
                  void closeTab(props.id, index());
                }}
              >
                ×
              </button>
            </Show>
          </div>
        )}
      </For>
      <button class="tab-new" title={translate("tab.new")} onClick={() => void newTab(props.id)}>
        +
      </button>
    </div>
  );
}
