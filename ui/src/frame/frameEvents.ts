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

/** Debounces "pane-changed" reports per pane: one reload 150 ms after the last report. */
export function createPaneChangeReloader(reload: (pane: PaneId) => unknown = reloadPane) {
  const timers = new Map<PaneId, ReturnType<typeof setTimeout>>();
  const handle = (report: { paneId?: unknown; path?: unknown } | null | undefined) => {
    const pane = report?.paneId;
    if ((pane !== "left" && pane !== "right") || typeof report?.path !== "string") return;
    const path = report.path;
    if (appStore[pane].cwd !== path) return;
    const pending = timers.get(pane);
    if (pending !== undefined) clearTimeout(pending);
    timers.set(
      pane,
      setTimeout(() => {
        timers.delete(pane);
        if (appStore[pane].cwd === path) reload(pane);
      }, 150),
    );
  };
  const cancelAll = () => {
    for (const timer of timers.values()) clearTimeout(timer);
    timers.clear();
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
