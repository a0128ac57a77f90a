// The rows of the sidebar's network section, derived afresh from the profile stores, the
// bookmarks, the drives and the volumes: which rows there are and what each shows.
import { canonicalPath } from "../frame/navigation";
import { isSameOrInside } from "../frame/pathUtils";
import {
  nfsDescriptor,
  remoteDescriptor,
  type NfsProfile,
  type ObjectStorageProfile,
  type RemoteProfile,
} from "./profileStores";
import { displayName } from "../frame/displayName";
import { translate } from "../i18n";
import { isNetworkKind, type NetworkBookmark, type RemoteMountInfo, type VolumeEntry } from "../browse/sidebarModel";

export type NetworkRow =
  | { kind: "object"; key: string; profile: ObjectStorageProfile; drive?: RemoteMountInfo }
  | { kind: "remote"; key: string; profile: RemoteProfile; drive?: RemoteMountInfo }
  | { kind: "nfs"; key: string; profile: NfsProfile; drive?: RemoteMountInfo }
  | { kind: "bookmark"; key: string; bookmark: NetworkBookmark }
  | { kind: "volume"; key: string; volume: VolumeEntry; drive?: RemoteMountInfo };

export type NetworkAction = "settings" | "reconnect" | "unmount" | "remove";

export interface NetworkSources {
  objectProfiles: readonly ObjectStorageProfile[];
  remoteProfiles: readonly RemoteProfile[];
  nfsProfiles: readonly NfsProfile[];
  bookmarks: readonly NetworkBookmark[];
  drives: readonly RemoteMountInfo[];
  volumes: readonly VolumeEntry[];
}

/** The descriptor of an object-storage profile's drive. */
export const objectDescriptor = (profile: Pick<ObjectStorageProfile, "protocol" | "id">) => `${profile.protocol}://${profile.id}`;

/** Where an object-storage drive opens: its home folder when it has one, else its mount path. */
export const driveHome = (drive: RemoteMountInfo) => (drive.homePath ? drive.homePath : drive.path);

/** The drive registered under `descriptor`, if it is mounted. */
export function driveOf(drives: readonly RemoteMountInfo[], descriptor: string): RemoteMountInfo | undefined {
  return drives.find((d) => d.descriptor === descriptor);
}

/** The rows in the section's order: object stores, remote servers, NFS exports, bookmarks, other volumes. */
export function networkRows(s: NetworkSources): NetworkRow[] {
  const claimed = new Set<string>(s.bookmarks.map((b) => b.mountPath));
  const rows: NetworkRow[] = [];
  for (const profile of s.objectProfiles) {
    const drive = driveOf(s.drives, objectDescriptor(profile));
    if (drive) claimed.add(drive.path);
    rows.push({ kind: "object", key: `object:${profile.id}`, profile, drive });
  }
  for (const profile of s.remoteProfiles) {
    const drive = driveOf(s.drives, remoteDescriptor(profile));
    if (drive) claimed.add(drive.path);
    rows.push({ kind: "remote", key: `remote:${profile.id}`, profile, drive });
  }
  for (const profile of s.nfsProfiles) {
    const drive = driveOf(s.drives, nfsDescriptor(profile));
    if (drive) claimed.add(drive.path);
    rows.push({ kind: "nfs", key: `nfs:${profile.id}`, profile, drive });
  }
  for (const bookmark of s.bookmarks) rows.push({ kind: "bookmark", key: `bookmark:${bookmark.url}`, bookmark });
  for (const volume of s.volumes) {
    if (!isNetworkKind(volume.kind) || claimed.has(volume.path)) continue;
    rows.push({ kind: "volume", key: `volume:${volume.path}`, volume, drive: s.drives.find((d) => d.path === volume.path) });
  }
  return rows;
}

/** The id or url a row's flows put into the busy mark. */
export function busyId(row: NetworkRow): string {
  switch (row.kind) {
    case "bookmark":
      return row.bookmark.url;
    case "volume":
      return row.volume.path;
    default:
      return row.profile.id;
  }
}

export interface RowButton {
  action: NetworkAction;
  glyph: string;
  title: string;
}

export interface RowView {
  icon: string;
  label: string;
  title: string;
  active: boolean;
  disconnected: boolean;
  spin: boolean;
  buttons: RowButton[];
}

const GLOBE = "\u{1F310}";
const PLUG = "\u{1F50C}";
const CLOUD = "\u2601";

const button = (action: NetworkAction, titleKey: string): RowButton => ({
  action,
  glyph: { settings: "\u2699", reconnect: "\u21BB", unmount: "\u23CF", remove: "\u00D7" }[action],
  title: translate(titleKey),
});
const settings = (titleKey = "network.connectionSettings") => button("settings", titleKey);
const reconnect = () => button("reconnect", "sidebar.reconnect");
const unmount = () => button("unmount", "sidebar.unmount");
const remove = () => button("remove", "sidebar.removeNetwork");
const clickToMount = (what: string) => `${displayName(what)} \u2014 ${translate("sidebar.clickToMount")}`;
const same = (a: string, b: string) => a !== "" && canonicalPath(a) === canonicalPath(b);

/** What a row shows while `busy` is the busy mark and `cwd` the active pane's folder. */
export function rowView(row: NetworkRow, busy: string | null, cwd: string): RowView {
  const isBusy = busy !== null && busy === busyId(row);
  switch (row.kind) {
    case "object": {
      const { profile, drive } = row;
      const home = drive ? driveHome(drive) : "";
      return {
        icon: drive ? GLOBE : CLOUD,
        label: profile.name,
        title: drive ? displayName(home) : `${profile.protocol.toUpperCase()} \u2014 ${profile.endpoint}`,
        active: !!drive && cwd !== "" && isSameOrInside(home, cwd),
        disconnected: !drive,
        spin: isBusy,
        buttons: [
          settings("object.edit"),
          ...(drive && !isBusy ? [reconnect(), unmount()] : []),
          ...(isBusy ? [] : [remove()]),
        ],
      };
    }
    case "remote":
    case "nfs": {
      const { profile, drive } = row;
      const where = row.kind === "nfs" ? row.profile.host + row.profile.path : profile.host;
      return {
        icon: drive ? GLOBE : PLUG,
        label: profile.label || profile.host,
        title: drive ? displayName(drive.path) : clickToMount(where),
        active: false,
        disconnected: !drive,
        spin: false,
        buttons: [settings(), ...(drive ? [reconnect(), unmount()] : []), remove()],
      };
    }
    case "bookmark": {
      const { bookmark } = row;
      return {
        icon: bookmark.connected ? GLOBE : PLUG,
        label: displayName(bookmark.name),
        title: bookmark.connected ? displayName(bookmark.mountPath) : clickToMount(bookmark.url),
        active: same(bookmark.mountPath, cwd),
        disconnected: !bookmark.connected,
        spin: isBusy,
        buttons: isBusy ? [] : [settings(), ...(bookmark.connected ? [reconnect(), unmount()] : []), remove()],
      };
    }
    case "volume": {
      const { volume, drive } = row;
      return {
        icon: GLOBE,
        label: displayName(volume.name),
        title: displayName(volume.path),
        active: same(volume.path, cwd),
        disconnected: false,
        spin: false,
        buttons: drive ? [settings(), reconnect(), unmount(), remove()] : [unmount()],
      };
    }
  }
}
