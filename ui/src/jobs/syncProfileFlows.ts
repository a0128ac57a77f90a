// Sync profiles in the dialog and from the sidebar: loading, running unasked, saving, deleting,
// and finding a profile's drives again (reconnecting them, or following a drive mounted under
// another folder name) before it runs.
import {
  networkRefForPath,
  parseRemoteVolumePath,
  pathForNetworkRef,
  pathForRemoteRef,
  rebaseRemoteVolumePath,
  remoteRefForPath,
  type NetworkBookmark,
} from "../drives/driveRefs";
import { readRemoteMounts, type RemoteMountInfo } from "../drives/driveResolvers";
import {
  deleteSyncProfile,
  newSyncProfileId,
  saveSyncProfile,
  syncProfiles,
  type NetworkPathRef,
  type RemotePathRef,
  type SideRefs,
  type SyncProfile,
} from "../drives/profileStores";
import { readBookmarks, reconnectNetworkRef, reconnectRemoteRef } from "../drives/reconnectDrive";
import { confirmDialog, errorDialog, promptDialog } from "../frame/modalDialogs";
import { lastSegment, targetDirFor } from "../frame/pathUtils";
import { appStore } from "../frame/store";
import { otherPane } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { syncDialogState as S } from "./syncDialogState";
import { applySync, runSyncPreview } from "./syncFlows";

const offline = (reason: string) => translate("sync.drive.offline", { reason });

const sides = ["src", "dst"] as const;

// Reconnects a reference that is offline: false (after saying why) when it stays offline.
async function bringOnline<R>(
  ref: R,
  online: () => boolean,
  reread: () => Promise<void>,
  reconnect: (ref: R) => Promise<string | null>,
): Promise<boolean> {
  if (online()) return true;
  try {
    const why = await reconnect(ref);
    if (why !== null) {
      void errorDialog(offline(why));
      return false;
    }
    await reread();
    if (online()) return true;
    void errorDialog(translate("sync.drive.notReconnected"));
  } catch (error) {
    void errorDialog(offline(errorText(error)));
  }
  return false;
}

/**
 * The profile with its folders where its drives are now, reconnecting drives that are offline;
 * saved when anything moved. Null (after saying why) when a drive cannot be reached.
 */
export async function resolveSyncProfileDrives(profile: SyncProfile): Promise<SyncProfile | null> {
  let drives: RemoteMountInfo[];
  let bookmarks: NetworkBookmark[];
  try {
    drives = await readRemoteMounts();
  } catch (error) {
    void errorDialog(translate("common.error", { msg: errorText(error) }));
    return null;
  }
  const rereadDrives = async () => void (drives = await readRemoteMounts());
  const remote: SideRefs<RemotePathRef> = { ...profile.remotePaths };
  for (const side of sides) {
    const ref = remote[side];
    if (ref && !(await bringOnline(ref, () => pathForRemoteRef(ref, drives) !== null, rereadDrives, reconnectRemoteRef))) {
      return null;
    }
  }
  try {
    bookmarks = await readBookmarks();
  } catch (error) {
    void errorDialog(translate("common.error", { msg: errorText(error) }));
    return null;
  }
  const rereadBookmarks = async () => void (bookmarks = await readBookmarks());
  const network: SideRefs<NetworkPathRef> = {};
  for (const side of sides) {
    const ref = profile.networkPaths?.[side] ?? networkRefForPath(profile[side], bookmarks) ?? undefined;
    if (!ref) continue;
    network[side] = ref;
    if (!(await bringOnline(ref, () => pathForNetworkRef(ref, bookmarks) !== null, rereadBookmarks, reconnectNetworkRef))) {
      return null;
    }
  }

  const paths = { src: profile.src, dst: profile.dst };
  for (const side of sides) {
    const ref = remote[side];
    const networkRef = network[side];
    paths[side] =
      (ref && pathForRemoteRef(ref, drives)) || (networkRef && pathForNetworkRef(networkRef, bookmarks)) || profile[side];
    // A folder in the program's drive folder without a reference follows its drive, if it can be told.
    const parsed = ref ? null : parseRemoteVolumePath(paths[side]);
    if (!parsed) continue;
    const rebased = rebaseRemoteVolumePath(parsed, drives);
    if (!rebased) {
      void errorDialog(translate("sync.drive.notConnected", { label: parsed.label }));
      return null;
    }
    paths[side] = rebased.path;
    remote[side] = rebased.ref;
  }

  const resolved: SyncProfile = { ...profile, src: paths.src, dst: paths.dst };
  if (remote.src || remote.dst) resolved.remotePaths = remote;
  if (network.src || network.dst) resolved.networkPaths = network;
  if (JSON.stringify(resolved) !== JSON.stringify(profile)) saveSyncProfile(resolved);
  return resolved;
}

/** Loads a saved profile into the dialog (making its preview when asked); false when it cannot run now. */
export async function loadSyncProfileIntoDialog(id: string, preview = false): Promise<boolean> {
  const stored = syncProfiles().find((p) => p.id === id);
  if (!stored || appStore.job) return false;
  S.setLoadedProfileId(id);
  const profile = await resolveSyncProfileDrives(stored);
  if (!profile) return false;
  S.setDeleteExtra(profile.deleteExtra);
  S.setIgnoreText(profile.ignorePatterns);
  S.setMode(profile.mode);
  S.setVerifyChecksums(profile.verifyChecksums);
  S.setMaxFileSizeMb(profile.maxFileSizeMb);
  const name = lastSegment(profile.src) || profile.src;
  S.setItems([]);
  S.setConflictChoices({});
  S.setReady(false);
  S.setDestinationIsNetwork(false);
  S.setTarget({ src: profile.src, dst: targetDirFor(name, profile.dst), srcName: name, target: otherPane(appStore.active) });
  if (preview) await runSyncPreview();
  return true;
}

/** The sidebar's profile button: loads, previews and applies at once, without asking. */
export async function runSyncProfile(id: string): Promise<void> {
  if (!(await loadSyncProfileIntoDialog(id, true))) return;
  // A failed preview has closed the dialog; a job started meanwhile leaves it open to apply later.
  if (S.target() && !S.busy()) await applySync();
}

/** Saves the dialog's options as a profile: the loaded one, else a new one under a name the user gives. */
export async function saveSyncProfileFromDialog(): Promise<void> {
  const target = S.target();
  if (!target) return;
  const loaded = syncProfiles().find((p) => p.id === S.loadedProfileId());
  const typed =
    loaded?.name ??
    (await promptDialog({
      title: translate("sync.profileSaveTitle"),
      label: translate("sync.profileSaveLabel"),
      defaultValue: target.srcName,
      okLabel: translate("sync.profileSave"),
    }));
  const name = typed?.trim();
  if (!name) return;
  const remotePaths = await readRemoteMounts().then(
    (drives) => refsOf(remoteRefForPath(target.src, drives), remoteRefForPath(target.dst, drives)),
    () => undefined,
  );
  const networkPaths = await readBookmarks().then(
    (bookmarks) => refsOf(networkRefForPath(target.src, bookmarks), networkRefForPath(target.dst, bookmarks)),
    () => undefined,
  );
  const profile: SyncProfile = {
    id: loaded?.id ?? newSyncProfileId(),
    name,
    src: target.src,
    dst: target.dst,
    deleteExtra: S.deleteExtra(),
    ignorePatterns: S.ignoreText(),
    mode: S.mode(),
    verifyChecksums: S.verifyChecksums(),
    maxFileSizeMb: S.maxFileSizeMb(),
  };
  if (remotePaths) profile.remotePaths = remotePaths;
  if (networkPaths) profile.networkPaths = networkPaths;
  saveSyncProfile(profile);
  S.setLoadedProfileId(profile.id);
}

function refsOf<T>(src: T | null, dst: T | null): SideRefs<T> | undefined {
  if (!src && !dst) return undefined;
  const refs: SideRefs<T> = {};
  if (src) refs.src = src;
  if (dst) refs.dst = dst;
  return refs;
}

/** Deletes the loaded profile after the user confirms. */
export async function deleteSyncProfileFromDialog(): Promise<void> {
  const loaded = syncProfiles().find((p) => p.id === S.loadedProfileId());
  if (!loaded) return;
  const yes = await confirmDialog({
    title: translate("sync.profileDeleteTitle"),
    message: translate("sync.profileDeleteConfirm", { name: loaded.name }),
    okLabel: translate("common.delete"),
    danger: true,
  });
  if (!yes) return;
  deleteSyncProfile(loaded.id);
  S.setLoadedProfileId(null);
}
