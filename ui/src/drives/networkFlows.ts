// What a click on a network row and its small buttons do: connect, open, reconnect, unmount and
// remove object stores, remote servers, NFS exports, bookmarks and other network volumes. One
// flow at a time runs under the sidebar's busy mark; the exceptions are named where they apply.
import { notice, openInActivePane, type RemoteMountInfo, type SidebarModel } from "../browse/sidebarModel";
import { commandBridge } from "../frame/commandBridge";
import { confirmDialog, errorDialog } from "../frame/modalDialogs";
import { leavePath, notifyMountsChanged } from "../frame/store";
import { errorText, translate } from "../i18n";
import { openNetworkProtocolChooser } from "./connect/protocolChooser";
import { driveHome, driveOf, objectDescriptor, type NetworkAction, type NetworkRow } from "./networkRows";
import { openNfsDialog } from "./nfs/nfsDialogState";
import { openObjectStorageDialog } from "./objectStorage/objectStorageDialogState";
import {
  deleteNfsProfile,
  deleteObjectStorageProfile,
  deleteRemoteProfile,
  nfsDescriptor,
  nfsProfiles,
  parseRemoteDescriptor,
  remoteDescriptor,
  remoteProfiles,
  type NfsProfile,
  type ObjectStorageProfile,
  type RemoteProfile,
} from "./profileStores";
import { openRemoteDialog } from "./remote/remoteDialogState";

type Opener = "openRemoteDialog" | "openNfsDialog";

/** The dialog `editDriveConnection` opens for a drive, with what it is filled with; null for none. */
export function driveConnectionTarget(drive: RemoteMountInfo): { opener: Opener; prefill: Record<string, unknown> } | null {
  const descriptor = drive.descriptor;
  const remote = remoteProfiles().find((p) => remoteDescriptor(p) === descriptor);
  if (remote) return { opener: "openRemoteDialog", prefill: remotePrefill(remote) };
  const nfs = nfsProfiles().find((p) => nfsDescriptor(p) === descriptor);
  if (nfs) return { opener: "openNfsDialog", prefill: { ...nfs } };
  const nfsMatch = /^nfs:\/\/([^/]+)(\/.*)$/.exec(descriptor);
  if (nfsMatch) return { opener: "openNfsDialog", prefill: { host: nfsMatch[1], path: nfsMatch[2], label: drive.label } };
  const parsed = parseRemoteDescriptor(descriptor);
  if (parsed) return { opener: "openRemoteDialog", prefill: { ...parsed, port: String(parsed.port), label: drive.label } };
  return null;
}

/** A remote profile as the remote dialog takes it: the port as text. */
function remotePrefill(profile: RemoteProfile): Record<string, unknown> {
  return { ...profile, port: profile.port === null ? "" : String(profile.port) };
}

/** The answer of a mount command as a folder; empty when it named none. */
const answeredPath = (answer: unknown) => (typeof answer === "string" ? answer : "");

export type NetworkFlows = ReturnType<typeof createNetworkFlows>;

export function createNetworkFlows(model: SidebarModel) {
  const drives = () => model.drives();
  const idle = () => model.busy() === null;

  // Runs `work` under the busy mark of `id`; the mark is cleared however it ends.
  async function underMark(id: string, work: () => Promise<void>): Promise<void> {
    model.setBusy(id);
    try {
      await work();
    } finally {
      model.setBusy(null);
    }
  }

  // Eject and leave, as the first half of a reconnect: a failure is no reason not to mount again.
  async function ejectQuietly(path: string): Promise<void> {
    try {
      await commandBridge.ejectVolume(path);
      await leavePath(path);
    } catch {
      // Already gone, most likely; the mount that follows tells the user what is wrong.
    }
  }

  const confirmUnmount = (name: string) =>
    confirmDialog({
      title: translate("sidebar.unmount"),
      message: translate("sidebar.unmountConfirm", { name }),
      okLabel: translate("sidebar.unmount"),
      danger: true,
    });

  // ── Object stores ──
  async function openObjectStore(profile: ObjectStorageProfile): Promise<void> {
    if (!idle()) return;
    const mounted = driveOf(drives(), objectDescriptor(profile));
    if (mounted) {
      const home = driveHome(mounted);
      return openInActivePane(home, { navigationRoot: home });
    }
    await underMark(profile.id, async () => {
      try {
        const answered = answeredPath(await commandBridge.mountObjectStorage(profile));
        await model.refreshDevices();
        const drive = driveOf(drives(), objectDescriptor(profile));
        const target = drive ? driveHome(drive) : answered;
        if (target !== "") void openInActivePane(target, { navigationRoot: target });
      } catch (error) {
        void notice("sidebar.mountFailed", error);
      }
    });
  }

  async function objectAction(profile: ObjectStorageProfile, action: NetworkAction): Promise<void> {
    if (action === "settings") return void openObjectStorageDialog(profile);
    if (!idle()) return;
    const drive = driveOf(drives(), objectDescriptor(profile));
    if (action === "reconnect") {
      await underMark(profile.id, async () => {
        if (drive) await ejectQuietly(drive.path);
        await model.refreshDevices();
      });
      return openObjectStore(profile);
    }
    const agreed =
      action === "unmount"
        ? await confirmUnmount(profile.name)
        : await confirmDialog({
            title: translate("object.removeFullTitle"),
            message: translate("object.removeFullMessage", { name: profile.name }),
            okLabel: translate("sidebar.removeNetwork"),
            danger: true,
          });
    if (!agreed || !idle()) return;
    await underMark(profile.id, async () => {
      try {
        if (drive) {
          await commandBridge.ejectVolume(drive.path);
          await leavePath(drive.path);
        }
        if (action === "remove") {
          await commandBridge.forgetObjectStorageSecret(profile.id);
          deleteObjectStorageProfile(profile.id);
        }
        await model.refreshDevices();
      } catch (error) {
        void notice("sidebar.ejectFailed", error);
      }
    });
  }

  // ── Remote servers ──
  /** Opens a remote profile's drive, connecting it first with the stored password. */
  async function openRemoteDrive(profile: RemoteProfile): Promise<void> {
    if (!idle()) return;
    const descriptor = remoteDescriptor(profile);
    const mounted = driveOf(drives(), descriptor);
    if (mounted) return openInActivePane(mounted.path, { navigationRoot: mounted.path });
    await underMark(profile.id, async () => {
      try {
        // The password stays inside this flow: it is logged, stored and shown nowhere.
        const password = await commandBridge.loadRemotePassword(profile);
        if (typeof password !== "string") {
          openRemoteDialog(remotePrefill(profile));
          return;
        }
        const appeared = driveOf(drives(), descriptor);
        if (appeared) await commandBridge.unmountRemote(appeared.path);
        const path = answeredPath(await commandBridge.mountRemote(profile, password, profile.protocol === "ftp"));
        notifyMountsChanged();
        await model.refreshDevices();
        if (path !== "") void openInActivePane(path, { navigationRoot: path });
      } catch (error) {
        openRemoteDialog(remotePrefill(profile));
        void errorDialog(errorText(error));
      }
    });
  }

  // ── NFS exports ──
  async function openNfsDrive(profile: NfsProfile): Promise<void> {
    if (!idle()) return;
    const mounted = driveOf(drives(), nfsDescriptor(profile));
    if (mounted) return openInActivePane(mounted.path);
    await underMark(profile.id, async () => {
      try {
        const path = answeredPath(await commandBridge.mountNfs(profile));
        notifyMountsChanged();
        await model.refreshDevices();
        if (path !== "") void openInActivePane(path);
      } catch (error) {
        openNfsDialog({ ...profile });
        void errorDialog(errorText(error));
      }
    });
  }

  // Reconnect, unmount and remove of a remote-server or NFS profile; unmount and remove ignore the mark.
  async function profileAction(row: Extract<NetworkRow, { kind: "remote" | "nfs" }>, action: NetworkAction): Promise<void> {
    const { profile } = row;
    const drive = driveOf(drives(), row.kind === "remote" ? remoteDescriptor(row.profile) : nfsDescriptor(row.profile));
    const reopen = () => (row.kind === "remote" ? openRemoteDrive(row.profile) : openNfsDrive(row.profile));
    switch (action) {
      case "settings":
        if (row.kind === "remote") openRemoteDialog(remotePrefill(row.profile));
        else openNfsDialog({ ...row.profile });
        return;
      case "reconnect": {
        if (!idle()) return;
        let unmounted = true;
        await underMark(profile.id, async () => {
          if (!drive) return;
          try {
            await commandBridge.unmountRemote(drive.path);
            notifyMountsChanged();
            await model.refreshDevices();
          } catch (error) {
            unmounted = false;
            console.error("reconnect:", errorText(error));
          }
        });
        if (unmounted) await reopen();
        return;
      }
      case "unmount":
        if (drive) await model.ejectVolumeEntry({ name: profile.label || profile.host, path: drive.path, kind: "remote" });
        return;
      case "remove":
        try {
          if (drive) await commandBridge.ejectVolume(drive.path);
          if (row.kind === "remote") deleteRemoteProfile(profile.id);
          else deleteNfsProfile(profile.id);
          await model.refreshDevices();
        } catch (error) {
          console.error("removing a network profile:", errorText(error));
        }
    }
  }

  // ── Bookmarks ──
  async function mountBookmark(url: string, mountPath: string): Promise<void> {
    try {
      const answered = answeredPath(await commandBridge.mountNetworkUrl(url, false));
      await model.refreshDevices();
      if (answered !== "") void openInActivePane(answered);
      else if (model.bookmarks().find((b) => b.url === url)?.connected) void openInActivePane(mountPath);
    } catch (error) {
      void notice("sidebar.mountFailed", error);
    }
  }

  async function bookmarkAction(row: Extract<NetworkRow, { kind: "bookmark" }>, action: NetworkAction | "click"): Promise<void> {
    const { url, mountPath, connected, name } = row.bookmark;
    if (action === "click" && connected) return openInActivePane(mountPath);
    if (action === "settings") return void openNetworkProtocolChooser(url);
    if (!idle()) return;
    if (action === "click") return underMark(url, () => mountBookmark(url, mountPath));
    if (action === "reconnect") {
      return underMark(url, async () => {
        await ejectQuietly(mountPath);
        await mountBookmark(url, mountPath);
      });
    }
    const agreed =
      action === "unmount"
        ? await confirmUnmount(name)
        : await confirmDialog({
            title: translate("sidebar.removeNetworkTitle"),
            message: translate("sidebar.removeNetworkConfirm", { name }),
            okLabel: translate("sidebar.removeNetwork"),
            danger: true,
          });
    if (!agreed || !idle()) return;
    await underMark(url, async () => {
      try {
        if (action === "unmount" || connected) {
          await commandBridge.ejectVolume(mountPath);
          await leavePath(mountPath);
        }
        if (action === "remove") await commandBridge.removeNetworkBookmark(url);
        await model.refreshDevices();
      } catch (error) {
        void notice("sidebar.ejectFailed", error);
      }
    });
  }

  /** Opens the dialog for one of the program's own drives that no saved profile claims. */
  function editDriveConnection(drive: RemoteMountInfo): void {
    const target = driveConnectionTarget(drive);
    if (!target) return;
    const open = target.opener === "openRemoteDialog" ? openRemoteDialog : openNfsDialog;
    open(target.prefill);
  }

  return {
    openRemoteDrive,
    editDriveConnection,

    /** A click on the row itself. */
    click(row: NetworkRow): Promise<void> {
      switch (row.kind) {
        case "object":
          return openObjectStore(row.profile);
        case "remote":
          return openRemoteDrive(row.profile);
        case "nfs":
          return openNfsDrive(row.profile);
        case "bookmark":
          return bookmarkAction(row, "click");
        case "volume":
          return openInActivePane(row.volume.path);
      }
    },

    /** One of the row's small buttons. */
    async act(row: NetworkRow, action: NetworkAction): Promise<void> {
      switch (row.kind) {
        case "object":
          return objectAction(row.profile, action);
        case "remote":
        case "nfs":
          return profileAction(row, action);
        case "bookmark":
          return bookmarkAction(row, action);
        case "volume":
          if (row.drive && (action === "settings" || action === "reconnect")) return editDriveConnection(row.drive);
          if (action === "unmount" || (row.drive && action === "remove")) return model.ejectVolumeEntry(row.volume);
      }
    },

    /** The "＋" of the header. */
    addDrive(): void {
      openNetworkProtocolChooser();
    },
  };
}
