// The frame's reactions to the program's events: job progress, folders changed on disk, the
// menus' theme and language items, and the Dock badge that mirrors the running job.
import { commandBridge } from "./commandBridge";
import { appStore, reloadPane, setAppStore } from "./store";
import type { JobState, PaneId } from "./storeTypes";
import { setTheme } from "./theme";
import { setLanguage } from "../i18n";

export interface JobProgress {
  jobId: string;
  finished?: boolean;
  done: number;
  total: number;
  filesDone: number;
  transferPercent?: number;
  indeterminate?: boolean;
  fileProgress?: JobState["fileProgress"];
  current: string;
}

/** Copies a progress report into this window's job; reports of other jobs change nothing. */
export function applyJobProgress(progress: JobProgress | null | undefined): void {
  const job = appStore.job;
  if (!job || !progress || progress.jobId !== job.id) return;
  if (progress.finished) {
    setAppStore("job", null);
    return;
  }
  const { done, total, filesDone, transferPercent, indeterminate, fileProgress, current } = progress;
  setAppStore("job", { id: job.id, kind: job.kind, done, total, filesDone, transferPercent, indeterminate, fileProgress, current });
}

/** The Dock badge's text for a job: none without one, "…" before its total is known, else "done/total". */
export function dockBadgeLabel(job: JobState | null): string | null {
  if (!job) return null;
  return job.total === 0 ? "…" : `${job.done}/${job.total}`;
}

/** Sends the badge only when its text changes; the first call always sends. */
export function createDockBadge(send: (label: string | null) => Promise<unknown> = commandBridge.setDockBadge) {
  let last: string | null | undefined = undefined;
  return (label: string | null) => {
    if (label === last) return;
    last = label;
    send(label).catch(() => {});
  };
}

/**
 * Reloads a pane whose folder changed on disk: 150 ms after the last report, and while a folder
 * keeps changing no more often than the previous reload took (a report during a reload waits for
 * it to end, then for as long again), so that a large folder filling up leaves the page time for
 * everything else between its reloads. A reload waits for a navigation of the pane in flight.
 */
export function createPaneChangeReloader(
  reload: (pane: PaneId) => unknown = reloadPane,
  now: () => number = () => performance.now(),
) {
  interface PaneReloads {
    timer?: ReturnType<typeof setTimeout>;
    running: boolean;
    // A report that came in while the reload ran, with the folder it named.
    reportedDuringRun: string | null;
    // No reload starts before this time: the end of the last one plus its duration.
    notBefore: number;
  }
  const panes = new Map<PaneId, PaneReloads>();
  let stopped = false;
  const stateOf = (pane: PaneId) => {
    let state = panes.get(pane);
    if (!state) panes.set(pane, (state = { running: false, reportedDuringRun: null, notBefore: 0 }));
    return state;
  };
  const schedule = (pane: PaneId, path: string, state: PaneReloads) => {
    if (state.timer !== undefined) clearTimeout(state.timer);
    const wait = Math.max(150, state.notBefore - now());
    state.timer = setTimeout(() => start(pane, path, state), wait);
  };
  const start = (pane: PaneId, path: string, state: PaneReloads) => {
    state.timer = undefined;
    if (appStore[pane].cwd !== path) return;
    // A reload is a navigation to the folder shown: started while another navigation of the pane
    // is still listing (the user opening another folder), it would replace that one. Look again
    // once it is over; by then the pane may have left the folder.
    if (appStore[pane].loading) {
      state.timer = setTimeout(() => start(pane, path, state), 150);
      return;
    }
    state.running = true;
    const began = now();
    Promise.resolve()
      .then(() => reload(pane))
      .catch(() => {})
      .finally(() => {
        state.running = false;
        const ended = now();
        state.notBefore = ended + (ended - began);
        const again = state.reportedDuringRun;
        state.reportedDuringRun = null;
        if (!stopped && again !== null && appStore[pane].cwd === again) schedule(pane, again, state);
      });
  };
  const handle = (report: { paneId?: unknown; path?: unknown } | null | undefined) => {
    const pane = report?.paneId;
    if ((pane !== "left" && pane !== "right") || typeof report?.path !== "string") return;
    const path = report.path;
    if (stopped || appStore[pane].cwd !== path) return;
    const state = stateOf(pane);
    if (state.running) state.reportedDuringRun = path;
    else schedule(pane, path, state);
  };
  const cancelAll = () => {
    stopped = true;
    for (const state of panes.values()) {
      if (state.timer !== undefined) clearTimeout(state.timer);
      state.timer = undefined;
      state.reportedDuringRun = null;
    }
  };
  return { handle, cancelAll };
}

/** The menus' theme item; anything but the three settings is ignored. */
export function applyThemeEvent(payload: unknown): void {
  if (payload === "auto" || payload === "light" || payload === "dark") setTheme(payload);
}

/** The menus' language item; anything but the three settings is ignored. */
export function applyLanguageEvent(payload: unknown): void {
  if (payload === "auto" || payload === "de" || payload === "en") setLanguage(payload);
}

/** Tells the native menus the page's language; they may not exist yet, so failures are ignored. */
export function sendMenuLanguage(language: string): void {
  try {
    commandBridge.setMenuLanguage(language).catch(() => {});
  } catch {
    // A missing shell throws at once; the menus simply keep their language.
  }
}
