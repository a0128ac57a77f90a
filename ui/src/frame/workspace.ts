// The window's workspace: panes, tabs and layout, kept in browser storage under `workspaceKey`.
// Read once at start-up, checked field by field; written 300 ms after the last change, and at
// once when the page goes away with a change not yet written.
import { batch, createEffect, untrack } from "solid-js";
import { createDelayedWrite } from "./delayedWrite";
import { appStore, setAppStore } from "./storeState";
import { readStoredJson, workspaceKey, writeStored } from "./storageKeys";
import { loadTab } from "./tabs";
import type { PaneId, SortDir, SortKey, TabState } from "./storeTypes";

export interface WorkspaceSide {
  activeTab: number;
  tabs: TabState[];
}

export interface WorkspaceState {
  version: 1;
  active: PaneId;
  sidebarVisible: boolean;
  previewVisible: boolean;
  showHidden: boolean;
  helpVisible: boolean;
  extendedView: boolean;
  sidebarWidth: number;
  previewWidth: number;
  paneSplit: number;
  panes: { left: WorkspaceSide; right: WorkspaceSide };
}

const HISTORY_LIMIT = 100;
const SAVE_DELAY_MS = 300;

type Fields = Record<string, unknown>;

const isRecord = (value: unknown): value is Fields => typeof value === "object" && value !== null && !Array.isArray(value);

function numberWithin(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === "number" && value >= min && value <= max ? value : fallback;
}

/** A stored tab as the pane can use it, or null when it names no folder. */
export function validateTab(raw: unknown): TabState | null {
  if (!isRecord(raw) || typeof raw.cwd !== "string" || raw.cwd === "") return null;
  const cwd = raw.cwd;
  const stored = Array.isArray(raw.history) ? raw.history.filter((p): p is string => typeof p === "string" && p !== "") : [];
  const history = stored.length > 0 ? stored.slice(-HISTORY_LIMIT) : [cwd];
  const last = history.length - 1;
  const historyIndex = Number.isInteger(raw.historyIndex) ? Math.max(0, Math.min(raw.historyIndex as number, last)) : last;
  const sortKey: SortKey = raw.sortKey === "size" || raw.sortKey === "mtime" ? raw.sortKey : "name";
  const sortDir: SortDir = raw.sortDir === "desc" ? "desc" : "asc";
  const filter = typeof raw.filter === "string" ? raw.filter : "";
  return { cwd, history, historyIndex, sortKey, sortDir, filter };
}

function validateSide(raw: unknown): WorkspaceSide | null {
  if (!isRecord(raw) || !Array.isArray(raw.tabs)) return null;
  const tabs = raw.tabs.map(validateTab).filter((tab): tab is TabState => tab !== null);
  if (tabs.length === 0) return null;
  const index = raw.activeTab;
  const activeTab = Number.isInteger(index) && (index as number) >= 0 && (index as number) < tabs.length ? (index as number) : 0;
  return { activeTab, tabs };
}

/** Checks a stored workspace; null when it is not one (wrong version, a side without a valid tab). */
export function parseWorkspace(raw: unknown): WorkspaceState | null {
  if (!isRecord(raw) || raw.version !== 1 || !isRecord(raw.panes)) return null;
  const left = validateSide(raw.panes.left);
  const right = validateSide(raw.panes.right);
  if (!left || !right) return null;
  const split = raw.paneSplit;
  return {
    version: 1,
    active: raw.active === "right" ? "right" : "left",
    sidebarVisible: raw.sidebarVisible !== false,
    previewVisible: Boolean(raw.previewVisible),
    showHidden: Boolean(raw.showHidden),
    helpVisible: Boolean(raw.helpVisible),
    extendedView: Boolean(raw.extendedView),
    sidebarWidth: numberWithin(raw.sidebarWidth, 120, 500, 200),
    previewWidth: numberWithin(raw.previewWidth, 160, 700, 280),
    paneSplit: typeof split === "number" && split > 0.05 && split < 0.95 ? split : 0.5,
    panes: { left, right },
  };
}

/** This window's saved workspace, or null when there is none that fits. */
export function loadWorkspace(): WorkspaceState | null {
  return parseWorkspace(readStoredJson(workspaceKey));
}

const copyTab = (tab: TabState): TabState => ({ ...tab, history: tab.history.slice() });

/** Puts a saved workspace into the store; the panes open their folders afterwards. */
export function applyWorkspace(state: WorkspaceState): void {
  batch(() => {
    setAppStore({
      sidebarVisible: state.sidebarVisible,
      previewVisible: state.previewVisible,
      showHidden: state.showHidden,
      helpVisible: state.helpVisible,
      extendedView: state.extendedView,
      sidebarWidth: state.sidebarWidth,
      previewWidth: state.previewWidth,
      paneSplit: state.paneSplit,
      active: state.active,
    });
    setAppStore("tabs", { left: state.panes.left.tabs.map(copyTab), right: state.panes.right.tabs.map(copyTab) });
    setAppStore("activeTab", { left: state.panes.left.activeTab, right: state.panes.right.activeTab });
    for (const pane of ["left", "right"] as const) {
      const side = state.panes[pane];
      loadTab(pane, side.tabs[side.activeTab]);
    }
  });
}

function snapshotSide(pane: PaneId): WorkspaceSide {
  const activeTab = appStore.activeTab[pane];
  const live = appStore[pane];
  const tabs = appStore.tabs[pane].map((tab, i) =>
    i === activeTab
      ? {
          cwd: live.cwd || tab.cwd,
          history: live.history.slice(),
          historyIndex: live.historyIndex,
          sortKey: live.sortKey,
          sortDir: live.sortDir,
          filter: live.filter,
        }
      : copyTab(tab),
  );
  return { activeTab, tabs };
}

/** The workspace as it stands now; the active tabs are read from their live panes. */
export function snapshotWorkspace(): WorkspaceState {
  return {
    version: 1,
    active: appStore.active,
    sidebarVisible: appStore.sidebarVisible,
    previewVisible: appStore.previewVisible,
    showHidden: appStore.showHidden,
    helpVisible: appStore.helpVisible,
    extendedView: appStore.extendedView,
    sidebarWidth: appStore.sidebarWidth,
    previewWidth: appStore.previewWidth,
    paneSplit: appStore.paneSplit,
    panes: { left: snapshotSide("left"), right: snapshotSide("right") },
  };
}

const delayedSave = createDelayedWrite(SAVE_DELAY_MS);

/** Writes the workspace 300 ms after the last call, or sooner when the page goes away. */
export function scheduleWorkspaceSave(): void {
  delayedSave.schedule(() => writeStored(workspaceKey, JSON.stringify(snapshotWorkspace())));
}

/** Saves the workspace once now and again after every change of what it holds (needs an owner). */
export function startWorkspaceAutosave(): void {
  createEffect(() => {
    void [
      appStore.active,
      appStore.sidebarVisible,
      appStore.previewVisible,
      appStore.showHidden,
      appStore.helpVisible,
      appStore.extendedView,
      appStore.sidebarWidth,
      appStore.previewWidth,
      appStore.paneSplit,
      appStore.activeTab.left,
      appStore.activeTab.right,
      appStore.tabs.left.length,
      appStore.tabs.right.length,
    ];
    for (const pane of ["left", "right"] as const) {
      const p = appStore[pane];
      void [p.cwd, p.history.length, p.historyIndex, p.sortKey, p.sortDir, p.filter];
    }
    untrack(scheduleWorkspaceSave);
  });
}
