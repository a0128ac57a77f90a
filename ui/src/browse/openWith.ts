// Opening the selected files with a chosen application, once or from now on for their type.
import { commandBridge } from "../frame/commandBridge";
import { confirmDialog, errorDialog } from "../frame/modalDialogs";
import type { DirEntry } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { displayName } from "../frame/displayName";

/** One application able to open a file, as `list_open_with_apps` answers. */
export interface OpenWithApp {
  name: string;
  path: string;
  isDefault: boolean;
}

// The name's type as the user knows it: from its last dot on, or the whole name.
function typeOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot) : name;
}

/** The applications that open `path`; none when the system cannot say. */
export async function openWithApps(path: string): Promise<OpenWithApp[]> {
  try {
    const apps = await commandBridge.listOpenWithApps<OpenWithApp[]>(path);
    return Array.isArray(apps) ? apps : [];
  } catch {
    return [];
  }
}

/**
 * Opens the files among `selection` with the application; `permanent` first asks to make it the
 * default for the first file's type. Folders are left out; without files nothing happens.
 */
export async function openFilesWith(selection: DirEntry[], app: { name: string; path: string }, permanent: boolean): Promise<void> {
  const files = selection.filter((entry) => !entry.isDir);
  if (files.length === 0) return;
  try {
    if (permanent) {
      const agreed = await confirmDialog({
        title: translate("pane.ctx.setDefaultTitle"),
        message: translate("pane.ctx.setDefaultMsg", { ext: displayName(typeOf(files[0].name)), app: app.name }),
        okLabel: translate("pane.ctx.setDefaultOk"),
      });
      if (!agreed) return;
      await commandBridge.setDefaultApplicationFor(app.path, files[0].path);
    }
    await commandBridge.openWithApp(
      files.map((entry) => entry.path),
      app.path,
    );
  } catch (error) {
    await errorDialog(errorText(error));
  }
}

// An application's name from its path: the last component without a final ".app" or ".desktop"
// (applications are desktop entries on this system).
export function appName(path: string): string {
  const last = path.replace(/\/+$/, "");
  const name = last.slice(last.lastIndexOf("/") + 1);
  const suffix = /\.(app|desktop)$/i.exec(name);
  return suffix ? name.slice(0, suffix.index) : name;
}

/** Lets the user pick any application, then opens the selected files with it. */
export async function openFilesWithOther(selection: DirEntry[], permanent: boolean): Promise<void> {
  if (!selection.some((entry) => !entry.isDir)) return;
  let chosen: string | null;
  try {
    chosen = await commandBridge.chooseApplicationDialog();
  } catch (error) {
    await errorDialog(errorText(error));
    return;
  }
  if (!chosen) return;
  await openFilesWith(selection, { name: appName(chosen), path: chosen }, permanent);
}
