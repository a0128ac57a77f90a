// What the page explains after a failed deletion: two failure markers have an alert of their own.
import { translate } from "../i18n";
import { alertDialog } from "./modalDialogs";
import { displayName } from "./displayName";

/**
 * Shows the alert for a Time Machine or busy-network marker in the error text and answers true
 * once it is closed; answers false for any other text, which the caller shows itself.
 */
export async function showTrashMarkerAlert(text: string): Promise<boolean> {
  if (text.includes("TIMEMACHINE_PROTECTED")) {
    await alertDialog({ title: translate("jobs.trash.timeMachine.title"), message: translate("jobs.trash.timeMachine.message") });
    return true;
  }
  if (text.includes("NETWORK_BUSY")) {
    const cut = text.indexOf("\u001f");
    const segments = (cut < 0 ? "" : text.slice(cut + 1)).split("/").filter((s) => s !== "");
    const name = displayName(segments[segments.length - 1] ?? "");
    await alertDialog({ title: translate("jobs.trash.networkBusy.title"), message: translate("jobs.trash.networkBusy.message", { name }) });
    return true;
  }
  return false;
}
