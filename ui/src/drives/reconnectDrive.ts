// Mounting a saved reference's drive again from its profile or bookmark, whatever its kind, for
// a sync profile whose drive is offline.
import { commandBridge } from "../frame/commandBridge";
import { translate } from "../i18n";
import type { NetworkBookmark } from "./driveRefs";
import {
  nfsDescriptor,
  nfsProfiles,
  objectStorageDescriptor,
  objectStorageProfiles,
  remoteDescriptor,
  remoteProfiles,
  type NetworkPathRef,
  type RemotePathRef,
} from "./profileStores";

/** The network bookmarks. */
export async function readBookmarks(): Promise<NetworkBookmark[]> {
  const answer = await commandBridge.listNetworkBookmarks<unknown>();
  if (!Array.isArray(answer)) return [];
  return answer.filter((b): b is NetworkBookmark => typeof b === "object" && b !== null && typeof b.url === "string");
}

/** Mounts the drive a reference names from its saved profile; answers why not, or null once asked. */
export async function reconnectRemoteRef(ref: RemotePathRef): Promise<string | null> {
  const nfs = nfsProfiles().find((p) => nfsDescriptor(p) === ref.descriptor);
  if (nfs) {
    const { id: _id, ...spec } = nfs;
    await commandBridge.mountNfs(spec);
    return null;
  }
  const remote = remoteProfiles().find((p) => remoteDescriptor(p) === ref.descriptor);
  if (remote) {
    const { id: _id, ...spec } = remote;
    const password = await commandBridge.loadRemotePassword(spec);
    if (!password) return translate("sync.drive.passwordMissing");
    await commandBridge.mountRemote(spec, password, remote.protocol === "ftp");
    return null;
  }
  const objects = objectStorageProfiles().find((p) => objectStorageDescriptor(p) === ref.descriptor);
  if (objects) {
    await commandBridge.mountObjectStorage(objects);
    return null;
  }
  return translate("sync.drive.notFound");
}

/** Connects the bookmark a reference names; answers why not, or null once asked. */
export async function reconnectNetworkRef(ref: NetworkPathRef): Promise<string | null> {
  const bookmark = (await readBookmarks()).find((b) => b.url === ref.url);
  if (!bookmark) return translate("sync.drive.notFound");
  await commandBridge.mountNetworkUrl(bookmark.url, false);
  return null;
}
