// The state of one shown sidebar and the work behind it: the lists it shows, the favourites'
// saving, the device poll, ejecting a volume and opening a remote-desktop profile. The network
// section's flows (networkFlows.ts) share this state.
import { createSignal } from "solid-js";
import { mergeImportedObjectStorageProfiles } from "../drives/profileStores";
import { commandBridge } from "../frame/commandBridge";
import { confirmDialog, errorDialog } from "../frame/modalDialogs";
import { appStore, leavePath, navigateTo, type NavigateOptions } from "../frame/store";
import { errorText, translate } from "../i18n";

export interface Favorite {
  name: string;
  icon: string;
  path: string;
}

export interface VolumeEntry {
  name: string;
  path: string;
  kind: string;
}

export interface NetworkBookmark {
  name: string;
  url: string;
  mountPath: string;
  connected: boolean;
}

export interface RemoteMountInfo {
  path: string;
  homePath?: string | null;
  label: string;
  descriptor: string;
}

export interface RdpProfile {
  id: string;
  name: string;
  host: string;
}

export interface MenuPlace {
  x: number;
  y: number;
}

/** A volume of one of these kinds is a network volume: it is listed in the network section. */
export const isNetworkKind = (kind: string) => kind === "network" || kind === "remote";

/** How long a remote-desktop profile stays marked after its connection was handed over. */
export const RDP_SETTLE_MS = 4000;
/** How often the devices are read again while the sidebar is shown. */
export const DEVICE_POLL_MS = 5000;

type Fields = Record<string, unknown>;
const isRecord = (value: unknown): value is Fields => typeof value === "object" && value !== null;
const isText = (value: unknown): value is string => typeof value === "string";

// The records of an answer that have the fields the sidebar reads; anything else reads as none.
function records<T>(answer: unknown, fits: (raw: Fields) => boolean): T[] {
  return Array.isArray(answer) ? (answer.filter((raw) => isRecord(raw) && fits(raw)) as T[]) : [];
}

export const readFavorites = (answer: unknown) =>
  records<Favorite>(answer, (f) => isText(f.name) && isText(f.icon) && isText(f.path));
const readVolumes = (answer: unknown) =>
  records<VolumeEntry>(answer, (v) => isText(v.name) && isText(v.path) && isText(v.kind));
const readBookmarks = (answer: unknown) =>
  records<NetworkBookmark>(answer, (b) => isText(b.name) && isText(b.url) && isText(b.mountPath)).map((b) => ({
    ...b,
    connected: b.connected === true,
  }));
const readDrives = (answer: unknown) =>
  records<RemoteMountInfo>(answer, (d) => isText(d.path) && isText(d.descriptor)).map((d) => ({
    ...d,
    label: isText(d.label) ? d.label : "",
  }));
const readRdpProfiles = (answer: unknown) =>
  records<RdpProfile>(answer, (p) => isText(p.id) && isText(p.name)).map((p) => ({ ...p, host: isText(p.host) ? p.host : "" }));

/** "confirmDialog used as a message": the error under `titleKey`, both buttons only closing it. */
export function notice(titleKey: string, error: unknown): Promise<unknown> {
  return confirmDialog({
    title: translate(titleKey),
    message: errorText(error),
    okLabel: translate("common.ok"),
    cancelLabel: translate("common.close"),
  });
}

/** Opens `path` in the active pane. */
export function openInActivePane(path: string, options?: NavigateOptions): Promise<void> {
  return navigateTo(appStore.active, path, options);
}

export type SidebarModel = ReturnType<typeof createSidebarModel>;

export function createSidebarModel() {
  const [favorites, setFavorites] = createSignal<Favorite[]>([]);
  const [volumes, setVolumes] = createSignal<VolumeEntry[]>([]);
  const [bookmarks, setBookmarks] = createSignal<NetworkBookmark[]>([]);
  const [drives, setDrives] = createSignal<RemoteMountInfo[]>([]);
  const [busy, setBusy] = createSignal<string | null>(null);
  const [renaming, setRenaming] = createSignal<number | null>(null);
  const [renameText, setRenameText] = createSignal("");
  const [favoriteMenu, setFavoriteMenuSignal] = createSignal<(MenuPlace & { index: number }) | null>(null);
  const [volumeMenu, setVolumeMenuSignal] = createSignal<(MenuPlace & { volume: VolumeEntry }) | null>(null);
  const [dragSource, setDragSource] = createSignal<number | null>(null);
  const [dropTarget, setDropTarget] = createSignal<number | null>(null);
  const [rdpProfiles, setRdpProfiles] = createSignal<RdpProfile[]>([]);
  const [connecting, setConnecting] = createSignal<string | null>(null);

  let discarded = false;
  let pollTimer: ReturnType<typeof setInterval> | undefined;
  let rdpTimer: ReturnType<typeof setTimeout> | undefined;

  // A list that fails to load is empty until the next round; the poll never reports.
  async function refreshList<T>(load: () => Promise<unknown>, read: (answer: unknown) => T[], set: (list: T[]) => void) {
    let list: T[] = [];
    try {
      list = read(await load());
    } catch {
      list = [];
    }
    set(list);
  }

  const model = {
    favorites,
    volumes,
    bookmarks,
    drives,
    busy,
    setBusy,
    renaming,
    setRenaming,
    renameText,
    setRenameText,
    favoriteMenu,
    volumeMenu,
    dragSource,
    setDragSource,
    dropTarget,
    setDropTarget,
    rdpProfiles,
    connecting,

    /** True once the sidebar has been hidden. */
    get discarded() {
      return discarded;
    },

    /** Reads volumes, bookmarks and drives again, one after the other. */
    async refreshDevices(): Promise<void> {
      await refreshList(() => commandBridge.listVolumes(), readVolumes, setVolumes);
      await refreshList(() => commandBridge.listNetworkBookmarks(), readBookmarks, setBookmarks);
      await refreshList(() => commandBridge.remoteMounts(), readDrives, setDrives);
    },

    /** Shows the new favourites at once, then stores them; a failure keeps them shown and says so. */
    async saveFavoriteList(next: Favorite[]): Promise<void> {
      setFavorites(next);
      try {
        await commandBridge.saveFavorites(next);
      } catch (error) {
        console.error("saveFavorites:", error);
        void errorDialog(translate("sidebar.addFailed"));
      }
    },

    async loadRdpProfiles(): Promise<void> {
      await refreshList(() => commandBridge.rdpProfiles(), readRdpProfiles, setRdpProfiles);
    },

    /** Opens the favourite at `index` when there is one. */
    openFavorite(index: number): void {
      const favorite = favorites()[index];
      if (favorite) void openInActivePane(favorite.path);
    },

    openFavoriteMenu(index: number, place: MenuPlace): void {
      setVolumeMenuSignal(null);
      setFavoriteMenuSignal({ index, ...place });
    },

    openVolumeMenu(volume: VolumeEntry, place: MenuPlace): void {
      setFavoriteMenuSignal(null);
      setVolumeMenuSignal({ volume, ...place });
    },

    closeMenus(): void {
      setFavoriteMenuSignal(null);
      setVolumeMenuSignal(null);
    },

    /** Ejects a volume, or unmounts a network one (a Finder share is kept as a bookmark first). */
    async ejectVolumeEntry(entry: VolumeEntry): Promise<void> {
      const network = isNetworkKind(entry.kind);
      const name = entry.name;
      const agreed = await confirmDialog(
        network
          ? {
              title: translate("sidebar.unmount"),
              message: translate("sidebar.unmountConfirm", { name }),
              okLabel: translate("sidebar.unmount"),
              danger: true,
            }
          : {
              title: translate("sidebar.ejectTitle"),
              message: translate("sidebar.ejectConfirm", { name }),
              okLabel: translate("sidebar.eject"),
              danger: true,
            },
      );
      if (!agreed) return;
      try {
        if (entry.kind === "network") await commandBridge.rememberNetworkVolume(entry.path);
        await commandBridge.ejectVolume(entry.path);
        await leavePath(entry.path);
        await model.refreshDevices();
      } catch (error) {
        void notice(entry.kind === "network" ? "sidebar.saveNetworkFailed" : "sidebar.ejectFailed", error);
      }
    },

    /** Hands a remote-desktop profile to its program; one at a time. */
    async connectRdp(profile: RdpProfile): Promise<void> {
      if (connecting() !== null) return;
      setConnecting(profile.id);
      try {
        await commandBridge.rdpConnect(profile.id);
        rdpTimer = setTimeout(() => setConnecting(null), RDP_SETTLE_MS);
      } catch (error) {
        setConnecting(null);
        void errorDialog(errorText(error));
      }
    },

    /** The creation sequence after the listeners: import, favourites, devices, remote desktop, poll. */
    async start(): Promise<void> {
      try {
        mergeImportedObjectStorageProfiles(await commandBridge.importPortaviaObjectStorageProfiles());
      } catch {
        // No import source: the stored profiles stay as they are.
      }
      try {
        const answer = await commandBridge.loadFavorites();
        if (!Array.isArray(answer)) throw new Error("the favourites are no list");
        setFavorites(readFavorites(answer));
      } catch (error) {
        // The list stays unsaved: the first change replaces the file (kept aside by the native side).
        console.error("loadFavorites:", error);
        try {
          const home = await commandBridge.homeDir();
          if (!discarded && typeof home === "string" && home !== "") setFavorites([{ name: "Home", icon: "\u{1F3E0}", path: home }]);
        } catch {
          // No home folder either: no favourites, the rest goes on.
        }
      }
      await model.refreshDevices();
      await model.loadRdpProfiles();
      if (!discarded) pollTimer = setInterval(() => void model.refreshDevices(), DEVICE_POLL_MS);
    },

    /** Stops the poll and the remote-desktop mark's timer; later answers change nothing shown. */
    discard(): void {
      discarded = true;
      clearInterval(pollTimer);
      clearTimeout(rdpTimer);
    },
  };
  return model;
}
