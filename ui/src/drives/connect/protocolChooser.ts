// The state of the network protocol chooser and where its Next button leads.
import { createSignal } from "solid-js";
import { translate } from "../../i18n";
import { openNfsDialog } from "../nfs/nfsDialogState";
import { openObjectStorageDialog } from "../objectStorage/objectStorageDialogState";
import { newObjectStorageProfile } from "../profileStores";
import { openRemoteDialog } from "../remote/remoteDialogState";
import { parseWebdavAddress } from "./webdavAddress";

export type ChooserProtocol = "webdav" | "smb" | "nfs" | "s3" | "swift" | "sftp" | "ftps";

const named = (name: string) => () => name;

/** The chooser's options in their order, with their labels: protocol names, and S3's description. */
export const chooserOptions: readonly [ChooserProtocol, () => string][] = [
  ["webdav", named("WebDAV")],
  ["smb", named("SMB / Samba")],
  ["nfs", named("NFS")],
  ["s3", () => translate("network.protocol.s3")],
  ["swift", named("OpenStack Swift")],
  ["sftp", named("SFTP")],
  ["ftps", named("FTPS")],
];

export interface ChooserState {
  protocol: ChooserProtocol;
  webdavUrl: string;
}

const [state, setState] = createSignal<ChooserState | null>(null);
/** The open chooser, or null. */
export const chooserState = state;

/** Opens the chooser on WebDAV with the given address, replacing any open state. */
export function openNetworkProtocolChooser(webdavUrl = "https://"): void {
  setState({ protocol: "webdav", webdavUrl });
}

export function closeChooser(): void {
  setState(null);
}

/** Changes one field of the open chooser. */
export function updateChooser(change: Partial<ChooserState>): void {
  const open = state();
  if (open) setState({ ...open, ...change });
}

/** Closes the chooser and opens the dialog that collects the chosen protocol's settings. */
export function chooserNext(): void {
  const open = state();
  if (!open) return;
  setState(null);
  switch (open.protocol) {
    case "webdav":
      return void openRemoteDialog({ protocol: "webdav", ...parseWebdavAddress(open.webdavUrl) });
    case "smb":
    case "sftp":
      return void openRemoteDialog({ protocol: open.protocol });
    case "ftps":
      return void openRemoteDialog({ protocol: "ftpsExplicit" });
    case "nfs":
      return void openNfsDialog();
    case "s3":
    case "swift":
      return void openObjectStorageDialog({ ...newObjectStorageProfile(), protocol: open.protocol });
  }
}
