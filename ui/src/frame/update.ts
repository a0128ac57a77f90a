// The page's side of updating the program: asks the shell's updater for a newer version, offers
// it, has it downloaded and installed while the window title shows the progress, then restarts.
// A manual check reports every outcome; a silent one shows only an offer, and after the user has
// confirmed one, its failure too.
import { commandBridge } from "./commandBridge";
import { alertDialog, confirmDialog, errorDialog } from "./modalDialogs";
import { updater, windowTitle, type UpdateProgress } from "./shell";
import { translate } from "../i18n";

let inFlight = false;

interface TitleController {
  show(text: string): void;
  restore(): void;
}

// Reads the window's title now. Both actions ignore their failures; putting the title back does
// nothing while it was not changed, so a declined offer leaves the title alone.
async function titleController(): Promise<TitleController> {
  let saved = "Tandemix";
  try {
    const title = await windowTitle.get();
    if (typeof title === "string") saved = title;
  } catch {
    // an unreadable title is put back as the program's name
  }
  let changed = false;
  const set = (text: string) => void windowTitle.set(text).catch(() => {});
  return {
    show(text) {
      changed = true;
      set(text);
    },
    restore() {
      if (!changed) return;
      changed = false;
      set(saved);
    },
  };
}

function messageOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === "string" ? failure : String(failure);
}

/** The window title for one step of a download; counts what came so far. */
export function createProgressTitles() {
  let total = 0;
  let received = 0;
  return (progress: UpdateProgress): string => {
    if (progress.event === "Started") {
      const length = progress.data?.contentLength;
      total = typeof length === "number" && length > 0 ? length : 0;
      return translate("update.preparing");
    }
    if (progress.event === "Progress") {
      received += progress.data.chunkLength;
      if (total === 0) return translate("update.preparing");
      return translate("update.downloading", { percent: Math.round((received * 100) / total) });
    }
    return translate("update.installing");
  };
}

/** Checks for an update (silently unless `manual`) and carries the user's choice through. Never rejects. */
export async function checkForUpdates(manual = false): Promise<void> {
  if (inFlight) return;
  inFlight = true;
  const title = translate("update.title");
  let titles: TitleController | undefined;
  let confirmed = false;
  try {
    titles = await titleController();
    const update = await updater.check();
    if (!update) {
      if (manual) {
        const version = await commandBridge.appVersion();
        await alertDialog({ title, message: translate("update.upToDate", { version }) });
      }
      return;
    }
    const available = translate("update.available", { version: update.version, current: update.currentVersion });
    confirmed = await confirmDialog({
      title,
      message: `${available}\n\n${translate("update.question")}`,
      okLabel: translate("update.install"),
      cancelLabel: translate("update.later"),
    });
    if (!confirmed) return;
    titles.show(translate("update.preparing"));
    const progressTitle = createProgressTitles();
    const shown = titles;
    await updater.downloadAndInstall(update, (progress) => shown.show(progressTitle(progress)));
    titles.restore();
    await alertDialog({ title, message: translate("update.done", { version: update.version }), okLabel: translate("update.restart") });
    await commandBridge.restartApplication();
  } catch (failure) {
    titles?.restore();
    const message = messageOf(failure);
    console.error("Update-Prüfung fehlgeschlagen:", message);
    // Once the user has asked for the update, its failure is theirs to see, silent check or not.
    if (manual || confirmed) await errorDialog(`${translate("err.update.failed")}\n\n${message}`);
  } finally {
    titles?.restore();
    inFlight = false;
  }
}
