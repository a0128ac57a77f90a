// The window's running job as the flows start, cancel and end it. One job at a time shows in the
// job bar (`appStore.job`); a flow clears it only while it still holds the flow's own id, so a
// flow that ends late never hides another's job.
import { commandBridge } from "../frame/commandBridge";
import { appStore, setAppStore } from "../frame/store";
import type { JobState } from "../frame/storeTypes";

/** "job-", the time in milliseconds, "-" and a whole random number from 0 to 999999. */
export function newJobId(): string {
  return `job-${Date.now()}-${Math.floor(Math.random() * 1_000_000)}`;
}

/** Shows a new job in the bar: nothing done yet. */
export function showJob(id: string, kind: JobState["kind"], total: number): void {
  setAppStore("job", { id, kind, done: 0, total, filesDone: 0, current: "" });
}

/** Clears the bar when it still shows the job with this id. */
export function endJob(id: string): void {
  if (appStore.job?.id === id) setAppStore("job", null);
}

// Ids whose cancel the user asked for; a flow of several runs starts nothing more after one.
const cancelled = new Set<string>();

/** The job bar's cancel: remembers it for the id and asks the native run to stop (a failure ignored). */
export function cancelJob(id: string): void {
  cancelled.add(id);
  commandBridge.cancelJob(id).catch(() => {});
}

/** Whether the user cancelled the job with this id. */
export function wasCancelled(id: string): boolean {
  return cancelled.has(id);
}

/** Forgets the cancel of a finished flow. */
export function forgetCancel(id: string): void {
  cancelled.delete(id);
}
