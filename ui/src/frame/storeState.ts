// The window's one store and the signals kept beside it. The operations on it live in
// navigation.ts, selection.ts, tabs.ts and modes.ts; store.ts gathers them for the views.
import { createSignal } from "solid-js";
import { createStore } from "solid-js/store";
import { PendingDeleteTracker } from "./pendingDeletes";
import { freshPane, freshTab, type AppState, type PaneId } from "./storeTypes";

export const [appStore, setAppStore] = createStore<AppState>({
  left: freshPane(),
  right: freshPane(),
  tabs: { left: [freshTab()], right: [freshTab()] },
  activeTab: { left: 0, right: 0 },
  active: "left",
  showHidden: false,
  sidebarVisible: true,
  previewVisible: false,
  helpVisible: false,
  extendedView: false,
  compareMode: false,
  followMode: false,
  syncMode: "nav",
  sidebarWidth: 200,
  previewWidth: 280,
  paneSplit: 0.5,
  editing: null,
  job: null,
});

// Raised after every change of a selection or a listing: the store does not see inside `selected`.
const [selectionVersion, setSelectionVersion] = createSignal(0);
export { selectionVersion };
/** Tells the views that read selection state to refresh. */
export function bumpSelectionVersion(): void {
  setSelectionVersion((v) => v + 1);
}

const [filterFocusRequest, setFilterFocusRequest] = createSignal<{ pane: PaneId; n: number } | null>(null);
let filterFocusCounter = 0;
export { filterFocusRequest };
/** Asks the pane's filter field to take the focus (a new value every time). */
export function requestFilterFocus(pane: PaneId): void {
  filterFocusCounter++;
  setFilterFocusRequest({ pane, n: filterFocusCounter });
}

const [mountsVersion, setMountsVersion] = createSignal(0);
export { mountsVersion };
/** Tells the sidebar to reload its drive lists after a mount, unmount, eject or disk-image action. */
export function notifyMountsChanged(): void {
  setMountsVersion((v) => v + 1);
}

/** The window's tracker of paths reported deleted on network locations. */
export const pendingDeletes = new PendingDeleteTracker();

// Per-pane navigation generation: only the newest navigation of a pane writes its result.
const generations: Record<PaneId, number> = { left: 0, right: 0 };

/** Starts a new navigation of `pane` and answers its generation. */
export function nextNavigationGeneration(pane: PaneId): number {
  return ++generations[pane];
}

/** The pane's current navigation generation. */
export function navigationGeneration(pane: PaneId): number {
  return generations[pane];
}
