// The remote-server dialog's form: its record, constants and the server description it sends.
import type { RemoteProtocol } from "../profileStores";

/** The protocols in the order the dialog offers them. */
export const remoteProtocolOrder: readonly RemoteProtocol[] = ["sftp", "smb", "webdav", "ftpsExplicit", "ftpsImplicit", "ftp"];

/** The port each protocol uses when the field is empty (the native side's defaults). */
export const remoteDefaultPorts: Readonly<Record<RemoteProtocol, number>> = {
  sftp: 22,
  ftp: 21,
  ftpsExplicit: 21,
  ftpsImplicit: 990,
  smb: 445,
  webdav: 443,
};

/** The kinds of WebDAV server, in the order offered. */
export const webdavVendors: readonly string[] = ["other", "nextcloud", "owncloud", "fastmail", "sharepoint"];

export interface RemoteForm {
  protocol: RemoteProtocol;
  host: string;
  port: string;
  username: string;
  password: string;
  path: string;
  label: string;
  domain: string;
  basePath: string;
  vendor: string;
  savePassword: boolean;
}

export interface RemoteDialogRecord extends RemoteForm {
  busy: boolean;
  error: string | null;
  /** Set while the host-key confirmation is shown. */
  fingerprints: string[] | null;
  /** The server's keys differ from the ones stored for it. */
  hostKeyChanged: boolean;
}

export interface RemoteSpec {
  protocol: RemoteProtocol;
  host: string;
  port: number | null;
  username: string;
  path: string;
  label: string;
  domain: string;
  basePath: string;
  vendor: string;
}

/** The folder on the server as sent; for SMB a pasted share address or UNC name becomes "share/folder". */
export function normalizeRemotePath(protocol: RemoteProtocol, path: string): string {
  const trimmed = path.trim();
  if (protocol !== "smb") return trimmed;
  let text = trimmed.replace(/\\/g, "/");
  const scheme = /^(smb|cifs):\/\//i.exec(text);
  if (scheme) {
    text = text.slice(scheme[0].length);
    const slash = text.indexOf("/");
    text = slash < 0 ? "" : text.slice(slash + 1);
  } else if (trimmed.startsWith("\\\\")) {
    text = text.replace(/^\/+/, "");
    const slash = text.indexOf("/");
    text = slash < 0 ? "" : text.slice(slash + 1);
  }
  return text.replace(/^\/+/, "").replace(/\/+$/, "");
}

/** The server description sent to the native side: every key present, the password never. */
export function remoteSpecFromForm(form: RemoteForm): RemoteSpec {
  const port = form.port.trim();
  return {
    protocol: form.protocol,
    host: form.host.trim(),
    port: port === "" ? null : Number(port),
    username: form.username.trim(),
    path: normalizeRemotePath(form.protocol, form.path),
    label: form.label.trim(),
    domain: form.domain.trim(),
    basePath: form.basePath.trim(),
    vendor: form.vendor.trim(),
  };
}

/** True for the one protocol that sends the password in the clear. */
export function isInsecureRemoteProtocol(protocol: string): boolean {
  return protocol === "ftp";
}

/** The port the host-key commands use: the typed one when it is a number, else the protocol's default. */
export function effectivePort(form: Pick<RemoteForm, "protocol" | "port">): number {
  const text = form.port.trim();
  const typed = Number(text);
  return text !== "" && Number.isFinite(typed) ? typed : remoteDefaultPorts[form.protocol];
}
