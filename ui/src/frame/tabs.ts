// The tabs of each pane. The active tab's values live in the pane and are copied back on a switch.
import { batch } from "solid-js";
import { navigateTo, saveTabState } from "./navigation";
import { appStore, setAppStore } from "./storeState";
import { freshTab, type PaneId, type TabState } from "./storeTypes";

export { saveTabState };

/** Puts a tab's history, sort order and filter into the pane (its folder is opened separately). */
export function loadTab(pane: PaneId, tab: TabState): void {
  setAppStore(pane, {
    history: tab.history.slice(),
    historyIndex: tab.historyIndex,
    sortKey: tab.sortKey,
    sortDir: tab.sortDir,
    filter: tab.filter,
  });
}

/** Opens a new tab at `path` (default: the pane's folder) and makes it active. */
export function newTab(pane: PaneId, path?: string): Promise<void> {
  saveTabState(pane);
  const target = path ?? appStore[pane].cwd;
  setAppStore("tabs", pane, (tabs) => [...tabs, freshTab(target)]);
  setAppStore("activeTab", pane, appStore.tabs[pane].length - 1);
  setAppStore(pane, { history: [], historyIndex: -1, sortKey: "name", sortDir: "asc", filter: "" });
  return navigateTo(pane, target);
}

/** Closes the tab at `index`; the last tab of a pane stays. */
export async function closeTab(pane: PaneId, index: number): Promise<void> {
  const tabs = appStore.tabs[pane];
  if (tabs.length <= 1 || !Number.isInteger(index) || index < 0 || index >= tabs.length) return;
  const active = appStore.activeTab[pane];
  const next = index === active ? Math.max(0, index - 1) : index < active ? active - 1 : active;
  // One change: readers of tabs[activeTab] must never see the index past the shortened list.
  const tab = batch(() => {
    setAppStore("tabs", pane, (list) => list.filter((_, i) => i !== index));
    setAppStore("activeTab", pane, next);
    if (index !== active) return undefined;
    const shown = appStore.tabs[pane][next];
    loadTab(pane, shown);
    return shown;
  });
  if (tab) await navigateTo(pane, tab.cwd, { recordHistory: false });
}

/** Closes the pane's active tab. */
export function closeActiveTab(pane: PaneId): Promise<void> {
  return closeTab(pane, appStore.activeTab[pane]);
}

/** Makes the tab at `index` active and shows its folder. */
export async function switchTab(pane: PaneId, index: number): Promise<void> {
  const tabs = appStore.tabs[pane];
  if (!Number.isInteger(index) || index < 0 || index >= tabs.length || index === appStore.activeTab[pane]) return;
  saveTabState(pane);
  setAppStore("activeTab", pane, index);
  const tab = appStore.tabs[pane][index];
  loadTab(pane, tab);
  await navigateTo(pane, tab.cwd, { recordHistory: false });
}
