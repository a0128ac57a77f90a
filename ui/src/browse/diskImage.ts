// Opening a disk image from the pane: eject or open it when it is attached already, else attach it
// and show it. Every failure is shown in one dialog.
import { commandBridge } from "../frame/commandBridge";
import { confirmDialog } from "../frame/modalDialogs";
import { navigateTo, notifyMountsChanged } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { displayName } from "../frame/displayName";

/** Attaches the image at `path` and opens it in the pane, or offers to eject it when attached. */
export async function openDiskImage(pane: PaneId, path: string): Promise<void> {
  try {
    const mounted = await commandBridge.findDmgMount<string | null>(path);
    if (typeof mounted === "string" && mounted !== "") {
      const eject = await confirmDialog({
        title: translate("pane.dmg.mountedTitle"),
        message: translate("pane.dmg.mountedMessage", { path: displayName(mounted) }),
        okLabel: translate("pane.dmg.eject"),
        cancelLabel: translate("pane.dmg.openInstead"),
        danger: true,
      });
      if (eject) {
        await commandBridge.detachDmg(path);
        notifyMountsChanged();
      } else {
        await navigateTo(pane, mounted);
      }
      return;
    }
    const mountPoint = await commandBridge.mountDmg<string>(path);
    notifyMountsChanged();
    await navigateTo(pane, mountPoint);
  } catch (error) {
    console.error("mountDmg:", error);
    await confirmDialog({
      title: translate("pane.dmg.failed"),
      message: errorText(error),
      okLabel: translate("common.ok"),
      cancelLabel: translate("common.close"),
    });
  }
}
