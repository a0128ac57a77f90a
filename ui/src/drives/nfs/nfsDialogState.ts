// The state of the window's one NFS dialog and what its fields and buttons do: open with a
// prefill, edit, submit to mount_nfs, close.
import { createSignal } from "solid-js";
import { commandBridge } from "../../frame/commandBridge";
import { appStore, navigateTo, notifyMountsChanged } from "../../frame/store";
import { errorText, translate } from "../../i18n";
import { saveNfsProfile, type NfsProfile } from "../profileStores";

export type NfsVersion = NfsProfile["version"];
export type NfsSecurity = NfsProfile["security"];
export type NfsTransport = NfsProfile["transport"];

/** The request fields, as mount_nfs reads them. */
export type NfsRequest = Omit<NfsProfile, "id">;

export interface NfsDialogState extends NfsRequest {
  busy: boolean;
  error: string | null;
}

/** The choices in the order the dialog lists them. */
export const nfsVersionOptions: readonly NfsVersion[] = ["auto", "v3", "v4", "v41", "v2"];
export const nfsSecurityOptions: readonly NfsSecurity[] = ["auto", "krb5p", "krb5i", "krb5", "sys"];
export const nfsTransportOptions: readonly NfsTransport[] = ["auto", "tcp", "udp"];

const defaults: NfsDialogState = {
  host: "",
  path: "",
  version: "auto",
  security: "auto",
  realm: "",
  transport: "auto",
  noLocks: false,
  label: "",
  allowInsecure: false,
  busy: false,
  error: null,
};

const [state, setState] = createSignal<NfsDialogState | null>(null);
/** The open dialog's state; null while it is closed. */
export const nfsDialogState = state;

export const isKerberos = (security: NfsSecurity) => security === "krb5" || security === "krb5i" || security === "krb5p";

/** Opens the dialog with the defaults overlaid by the prefill, replacing an open one and its error. */
export function openNfsDialog(prefill: Partial<NfsProfile> | Record<string, unknown> = {}): void {
  setState({ ...defaults, ...(prefill as Partial<NfsDialogState>), busy: false, error: null });
}

/** Closes the dialog unless a mount is running. */
export function closeNfsDialog(): void {
  if (state()?.busy) return;
  setState(null);
}

/** Writes typed values as they are; another security keeps the realm only for a Kerberos flavour. */
export function updateNfsDialog(change: Partial<NfsRequest>): void {
  setState((current) => {
    if (!current || current.busy) return current;
    const next = { ...current, ...change };
    if (change.security !== undefined && !isKerberos(change.security)) next.realm = "";
    return next;
  });
}

/** Mounts the export; on success saves the profile, tells the sidebar and opens the drive. */
export async function submitNfsDialog(): Promise<void> {
  const current = state();
  if (!current || current.busy) return;
  const host = current.host.trim();
  const path = current.path.trim();
  if (host === "" || !path.startsWith("/")) {
    setState({ ...current, error: translate("nfs.needHostAndPath") });
    return;
  }
  const request: NfsRequest = {
    host,
    path,
    version: current.version,
    security: current.security,
    realm: current.realm.trim(),
    transport: current.transport,
    noLocks: current.noLocks,
    label: current.label.trim(),
    allowInsecure: current.allowInsecure || current.security === "krb5p",
  };
  setState({ ...current, busy: true, error: null });
  let answer: unknown;
  try {
    answer = await commandBridge.mountNfs(request);
  } catch (error) {
    setState((open) => (open ? { ...open, busy: false, error: errorText(error) } : open));
    return;
  }
  try {
    await saveNfsProfile(request);
  } catch (error) {
    // The drive is mounted; a profile that cannot be stored costs only the sidebar entry.
    console.error("NFS profile not saved", error);
  }
  notifyMountsChanged();
  setState(null);
  const folder = typeof answer === "string" ? answer : "";
  if (folder !== "") await navigateTo(appStore.active, folder);
}
