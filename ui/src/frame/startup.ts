// The frame's mount sequence. Steps run in a fixed order; a failed awaited step is remembered and
// the sequence goes on, so one missing listener or home folder never leaves the window half
// started without a word. The failures are shown together in one error dialog at the end.
import { createEffect, runWithOwner, type Owner } from "solid-js";
import { runUndoCleanup } from "../browse/deleteFlow";
import { askConflict } from "../jobs/conflictQuestion";
import { commandBridge } from "./commandBridge";
import { handleShellDragLeave, handleShellDragOver, handleShellDrop, type ShellDragPayload } from "./dropHandling";
import type { FrameLifetime } from "./frameLifetime";
import {
  applyJobProgress,
  applyLanguageEvent,
  applyThemeEvent,
  createDockBadge,
  createPaneChangeReloader,
  dockBadgeLabel,
  sendMenuLanguage,
  type JobProgress,
} from "./frameEvents";
import { openHelp } from "./info/infoState";
import { keyHandler } from "./keyHandler";
import { listenPromiseDrop } from "./promiseDrop";
import { restoreWindowGeometry } from "./windowGeometry";
import { applyWorkspace, loadWorkspace, startWorkspaceAutosave } from "./workspace";
import { errorDialog } from "./modalDialogs";
import { listen, type EventHandler } from "./shell";
import { checkForUpdates } from "./update";
import { appStore, applyDeletedPaths, navigateTo, setActivePane } from "./store";
import type { PaneId } from "./storeTypes";
import { currentLanguage, errorText } from "../i18n";

export interface StartupContext {
  lifetime: FrameLifetime;
  owner: Owner | null;
  placeSyncCentre: () => void;
}

/** The performance mark set once the first frame showing both panes' listings has been drawn. */
export const startPaintedMark = "tandemix:start-painted";

/** The events the sequence listens to, in the order it subscribes. */
export const startupEvents = {
  jobs: ["job-progress", "network-paths-deleted", "pane-changed"],
  drags: ["shell://drag-enter", "shell://drag-over", "shell://drag-leave", "shell://drop"],
  menus: ["tandemix://theme", "tandemix://lang", "tandemix://help", "tandemix://check-updates"],
} as const;

// Starts work that runs alongside the sequence; a remover it answers with is kept for the teardown.
function inBackground(name: string, start: (() => Promise<unknown>) | undefined, lifetime?: FrameLifetime): void {
  if (!start) return;
  try {
    start().then(
      (result) => {
        if (lifetime && typeof result === "function") lifetime.keep(result as () => void);
      },
      (error) => console.error(`${name} failed`, error),
    );
  } catch (error) {
    console.error(`${name} failed`, error);
  }
}

function windowListener<K extends keyof WindowEventMap>(lifetime: FrameLifetime, type: K, handler: (event: WindowEventMap[K]) => void) {
  window.addEventListener(type, handler);
  lifetime.keep(() => window.removeEventListener(type, handler));
}

async function whichPanesOpen(home: string): Promise<PaneId> {
  const saved = loadWorkspace();
  if (saved) {
    applyWorkspace(saved);
    const folder = (pane: PaneId) => appStore.tabs[pane][appStore.activeTab[pane]]?.cwd || home;
    await Promise.all([navigateTo("left", folder("left")), navigateTo("right", folder("right"))]);
    return saved.active === "right" ? "right" : "left";
  }
  await Promise.all([navigateTo("left", home), navigateTo("right", home)]);
  return "left";
}

/** Runs the mount sequence of a window's page. */
export async function runStartup(context: StartupContext): Promise<void> {
  const { lifetime, owner } = context;
  const failures: string[] = [];
  const step = async (work: () => Promise<void>) => {
    if (lifetime.tornDown) return;
    try {
      await work();
    } catch (error) {
      failures.push(errorText(error));
    }
  };
  const listenKept = async <T>(event: string, handler: EventHandler<T>) =>
    step(async () => lifetime.keep(await listen<T>(event, handler)));

  // Steps 1–7 are synchronous: the key handler, the background starts and the effects.
  window.removeEventListener("keydown", keyHandler);
  windowListener(lifetime, "keydown", keyHandler);
  inBackground("restoring the window geometry", restoreWindowGeometry, lifetime);
  inBackground("listening for promised drops", () => listenPromiseDrop(askConflict), lifetime);
  inBackground("the undo clean-up", runUndoCleanup);
  const interval = setInterval(() => runUndoCleanup().catch(() => {}), 60_000);
  lifetime.keep(() => clearInterval(interval));
  runWithOwner(owner, () =>
    createEffect(() => {
      void [appStore.sidebarVisible, appStore.previewVisible, appStore.sidebarWidth, appStore.previewWidth, appStore.paneSplit];
      context.placeSyncCentre();
    }),
  );
  windowListener(lifetime, "resize", () => context.placeSyncCentre());
  const badge = createDockBadge();
  runWithOwner(owner, () => createEffect(() => badge(dockBadgeLabel(appStore.job))));

  // Step 8: the program's events for this window.
  const paneChanges = createPaneChangeReloader();
  lifetime.keep(paneChanges.cancelAll);
  await listenKept<JobProgress>("job-progress", ({ payload }) => applyJobProgress(payload));
  await listenKept<string[]>("network-paths-deleted", ({ payload }) => {
    if (Array.isArray(payload)) applyDeletedPaths(payload.filter((p) => typeof p === "string"));
  });
  await listenKept<{ paneId: string; path: string }>("pane-changed", ({ payload }) => paneChanges.handle(payload));

  // Steps 9–10: files dragged in from other applications; the web view must never open them itself.
  if (lifetime.tornDown) return;
  const refuse = (event: Event) => event.preventDefault();
  windowListener(lifetime, "dragover", refuse);
  windowListener(lifetime, "drop", refuse);
  await listenKept<ShellDragPayload>("shell://drag-enter", ({ payload }) => handleShellDragOver(payload));
  await listenKept<ShellDragPayload>("shell://drag-over", ({ payload }) => handleShellDragOver(payload));
  await listenKept("shell://drag-leave", () => handleShellDragLeave());
  await listenKept<ShellDragPayload>("shell://drop", ({ payload }) => {
    handleShellDrop(payload)?.catch((error) => console.error("dropped files", error));
  });

  // Steps 11–13: the home folder, the saved workspace, both panes.
  let home = "/";
  await step(async () => {
    const answer = await commandBridge.homeDir();
    if (typeof answer !== "string" || answer === "") throw new Error("home folder unknown");
    home = answer;
  });
  await step(async () => {
    const active = await whichPanesOpen(home);
    if (!lifetime.tornDown) setActivePane(active);
  });
  // The listings are in the page now; a task queued in the next frame's callback runs once that
  // frame has been drawn.
  requestAnimationFrame(() => setTimeout(() => performance.mark(startPaintedMark), 0));
  if (!lifetime.tornDown) runWithOwner(owner, startWorkspaceAutosave);

  // Step 14: the application menus' items.
  await listenKept("tandemix://theme", ({ payload }) => applyThemeEvent(payload));
  await listenKept("tandemix://lang", ({ payload }) => applyLanguageEvent(payload));
  await listenKept("tandemix://help", () => openHelp());
  await listenKept("tandemix://check-updates", () => inBackground("the update check", () => checkForUpdates(true)));
  if (lifetime.tornDown) return;

  // Steps 15–16.
  sendMenuLanguage(currentLanguage());
  const timer = setTimeout(() => inBackground("the update check", () => checkForUpdates(false)), 3_000);
  lifetime.keep(() => clearTimeout(timer));

  if (failures.length > 0) {
    void errorDialog([...new Set(failures)].join("\n"));
  }
}
