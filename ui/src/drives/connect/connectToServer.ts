// "Connect to server" (⌘K): a prompt for an address, routed by its scheme either to the remote-server
// dialog (protocols the program connects itself) or, for the insecure protocols only the system
// mounts, after a danger confirmation to `mount_network_url`.
import { createSignal } from "solid-js";
import { commandBridge } from "../../frame/commandBridge";
import { confirmDialog, promptDialog } from "../../frame/modalDialogs";
import { appStore, navigateTo, notifyMountsChanged } from "../../frame/store";
import { errorText, translate } from "../../i18n";
import { openRemoteDialog } from "../remote/remoteDialogState";
import { isLocalNetworkHost } from "./localHost";
import { parseWebdavAddress } from "./webdavAddress";

/** Schemes (as the URL parser reports them) that open the remote-server dialog, with its protocol. */
export const remoteDialogSchemes: Readonly<Record<string, string>> = {
  "sftp:": "sftp",
  "ssh:": "sftp",
  "ftps:": "ftpsImplicit",
  "ftpes:": "ftpsExplicit",
  "smb:": "smb",
  "cifs:": "smb",
  "https:": "webdav",
  "davs:": "webdav",
};

/** Schemes mounted by the system after the user confirms the insecure connection. */
export const insecureMountSchemes: readonly string[] = ["http:", "ftp:", "afp:", "nfs:"];

const [busy, setBusy] = createSignal(false);
/** True while `connectToServer` waits for `mount_network_url`. */
export const connectBusy = busy;

function showFailure(message: string): Promise<boolean> {
  return confirmDialog({
    title: translate("network.connectFailed"),
    message,
    okLabel: translate("common.ok"),
    cancelLabel: translate("common.close"),
  });
}

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The remote dialog's prefill for an address of one of its schemes; null when it names no host.
function remotePrefill(url: URL, text: string, protocol: string): Record<string, string> | null {
  const username = decoded(url.username);
  if (protocol === "webdav") {
    const { host, port, basePath } = parseWebdavAddress(text);
    return host === "" ? null : { protocol, host, port, path: "", basePath, username };
  }
  const host = url.hostname.replace(/^\[/, "").replace(/\]$/, "");
  if (host === "") return null;
  return { protocol, host, port: url.port, path: decoded(url.pathname), basePath: "", username };
}

/** Asks for a server address and connects it; resolves when the flow has ended. */
export async function connectToServer(): Promise<void> {
  if (busy()) return;
  const answer = await promptDialog({
    title: translate("network.connectTitle"),
    label: translate("network.connectLabel"),
    placeholder: "smb://server/share",
    okLabel: translate("network.connect"),
  });
  const text = answer?.trim() ?? "";
  if (text === "") return;

  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return void showFailure(translate("err.network.invalidUrl"));
  }
  const protocol = remoteDialogSchemes[url.protocol];
  if (url.password !== "" || (url.username !== "" && protocol === undefined)) {
    return void showFailure(translate("err.network.credentials"));
  }
  if (protocol !== undefined) {
    const prefill = remotePrefill(url, text, protocol);
    if (!prefill) return void showFailure(translate("err.network.invalidUrl"));
    openRemoteDialog(prefill);
    return;
  }
  if (!insecureMountSchemes.includes(url.protocol)) return void showFailure(translate("err.network.scheme"));
  if (!isLocalNetworkHost(url.hostname)) return void showFailure(translate("err.network.localIpOnly"));

  const agreed = await confirmDialog({
    title: translate("network.insecureTitle"),
    message: translate("network.insecureWarning", { url: text }),
    okLabel: translate("network.insecureConnect"),
    cancelLabel: translate("common.cancel"),
    danger: true,
  });
  if (!agreed || busy()) return;

  setBusy(true);
  try {
    const mounted = await commandBridge.mountNetworkUrl<string | null>(text, true);
    notifyMountsChanged();
    if (typeof mounted === "string" && mounted !== "") await navigateTo(appStore.active, mounted);
  } catch (error) {
    void showFailure(errorText(error));
  } finally {
    setBusy(false);
  }
}
