// The remote-server dialog's state and flows: open, connect (with the SFTP host-key check), trust
// and connect, load the password, close. One dialog per window; each opening replaces the state,
// and an answer that arrives after its dialog was replaced or closed changes nothing.
import { createSignal } from "solid-js";
import { commandBridge } from "../../frame/commandBridge";
import { appStore, navigateTo, notifyMountsChanged } from "../../frame/store";
import { errorText, translate } from "../../i18n";
import { remoteDescriptor, saveRemoteProfile } from "../profileStores";
import {
  effectivePort,
  isInsecureRemoteProtocol,
  normalizeRemotePath,
  remoteProtocolOrder,
  remoteSpecFromForm,
  type RemoteDialogRecord,
} from "./remoteForm";

interface HostKeys {
  fingerprints: string[];
  trusted: boolean;
  changed?: boolean;
}

interface MountedDrive {
  path: string;
  descriptor: string;
}

const [state, setState] = createSignal<RemoteDialogRecord | null>(null);
/** The open dialog's record, or null while it is closed. */
export const remoteDialogState = state;

function initial(values: Record<string, unknown>): RemoteDialogRecord {
  const text = (key: string, fallback = "") => (typeof values[key] === "string" ? (values[key] as string) : fallback);
  const vendor = text("vendor");
  return {
    protocol: remoteProtocolOrder.find((p) => p === values.protocol) ?? "sftp",
    host: text("host"),
    port: text("port"),
    username: text("username"),
    password: text("password"),
    path: text("path"),
    label: text("label"),
    domain: text("domain"),
    basePath: text("basePath"),
    vendor: vendor === "" ? "other" : vendor,
    savePassword: typeof values.savePassword === "boolean" ? values.savePassword : true,
    busy: false,
    error: null,
    fingerprints: null,
    hostKeyChanged: false,
  };
}

// Each opening has a ticket; an answer for an earlier opening finds no state to change.
let opening = 0;
function current(ticket: number): RemoteDialogRecord | null {
  return ticket === opening ? state() : null;
}
function change(ticket: number, fields: Partial<RemoteDialogRecord>): void {
  const shown = current(ticket);
  if (shown) setState({ ...shown, ...fields });
}

/** Opens the dialog with `values` over the defaults and asks the keychain for the password when host and user are known. */
export function openRemoteDialog(values: Record<string, unknown> = {}): void {
  const ticket = ++opening;
  const record = initial(values);
  setState(record);
  const spec = remoteSpecFromForm(record);
  if (spec.host === "" || spec.username === "") return;
  commandBridge.loadRemotePassword(spec).then(
    (password) => {
      const shown = current(ticket);
      if (!shown || typeof password !== "string" || password === "" || shown.password !== "") return;
      if (shown.host.trim() !== spec.host || shown.username.trim() !== spec.username) return;
      setState({ ...shown, password });
    },
    () => {},
  );
}

/** Changes fields of the form as typed; nothing while a request runs. */
export function updateRemoteForm(fields: Partial<RemoteDialogRecord>): void {
  const shown = state();
  if (shown && !shown.busy) setState({ ...shown, ...fields });
}

/** Closes the dialog, except while a request runs. */
export function closeRemoteDialog(): void {
  if (state()?.busy) return;
  opening++;
  setState(null);
}

// The first of the form's own checks that fails, as its translated text.
function formError(record: RemoteDialogRecord): string | null {
  if (record.host.trim() === "" || record.username.trim() === "" || record.password === "") {
    return translate("remote.required");
  }
  const port = record.port.trim();
  if (port !== "" && !/^[0-9]{1,5}$/.test(port)) return translate("err.remote.port");
  if (record.protocol === "smb" && normalizeRemotePath("smb", record.path) === "") return translate("err.remote.shareMissing");
  return null;
}

// Unmounts the same server's drive, mounts it anew, keeps password and profile, and opens the drive.
async function finish(ticket: number, record: RemoteDialogRecord): Promise<void> {
  const spec = remoteSpecFromForm(record);
  const descriptor = remoteDescriptor(spec);
  const mounted = await commandBridge.remoteMounts<MountedDrive[]>();
  const same = (Array.isArray(mounted) ? mounted : []).find((drive) => drive.descriptor === descriptor);
  if (same) await commandBridge.unmountRemote(same.path);
  const folder = await commandBridge.mountRemote<string | null>(spec, record.password, isInsecureRemoteProtocol(spec.protocol));
  if (record.savePassword) {
    try {
      await commandBridge.saveRemotePassword(spec, record.password);
    } catch {
      // The drive is connected; the password is asked for again next time.
    }
  }
  await saveRemoteProfile({ ...spec });
  notifyMountsChanged();
  if (current(ticket)) {
    opening++;
    setState(null);
  }
  if (typeof folder === "string" && folder !== "") await navigateTo(appStore.active, folder, { navigationRoot: folder });
}

/** The connect button: checks the form, asks about an unknown SFTP host key, else connects. */
export async function connectRemote(): Promise<void> {
  const record = state();
  if (!record || record.busy) return;
  const ticket = opening;
  const problem = formError(record);
  if (problem !== null) return void setState({ ...record, error: problem });
  setState({ ...record, busy: true, error: null });
  try {
    if (record.protocol === "sftp") {
      const keys = await commandBridge.remoteHostKeys<HostKeys>(record.host.trim(), effectivePort(record));
      if (!keys.trusted) {
        change(ticket, { busy: false, fingerprints: [...keys.fingerprints], hostKeyChanged: keys.changed === true });
        return;
      }
    }
    await finish(ticket, record);
  } catch (error) {
    change(ticket, { busy: false, error: errorText(error) });
  }
}

/** The confirmation's button: trusts exactly the fingerprints shown, then connects. */
export async function trustAndConnect(): Promise<void> {
  const record = state();
  if (!record || record.busy || record.fingerprints === null) return;
  const ticket = opening;
  const shown = record.fingerprints;
  setState({ ...record, busy: true, error: null, fingerprints: null, hostKeyChanged: false });
  try {
    await commandBridge.remoteTrustHost(record.host.trim(), effectivePort(record), shown);
    await finish(ticket, record);
  } catch (error) {
    change(ticket, { busy: false, error: errorText(error) });
  }
}

/** The load-password button: fills the field from the keychain. */
export async function loadRemotePassword(): Promise<void> {
  const record = state();
  if (!record || record.busy) return;
  const ticket = opening;
  const spec = remoteSpecFromForm(record);
  if (spec.host === "" || spec.username === "") return void setState({ ...record, error: translate("remote.hostUserRequired") });
  try {
    const password = await commandBridge.loadRemotePassword(spec);
    if (typeof password === "string" && password !== "") change(ticket, { password, error: null });
    else change(ticket, { error: translate("remote.passwordMissing") });
  } catch (error) {
    change(ticket, { error: errorText(error) });
  }
}
