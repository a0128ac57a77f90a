// Which of the program's own drives a job's or a deletion's paths lie on, from the saved profiles
// and the drives the native side has mounted (`remote_mounts`, read afresh by every call). Each
// answers nothing for an empty list and rejects when `remote_mounts` fails; the callers decide.
import { commandBridge } from "../frame/commandBridge";
import {
  objectStorageDescriptor,
  objectStorageProfiles,
  remoteDescriptor,
  remoteProfiles,
  type ObjectStorageProfile,
  type RemoteProfile,
} from "./profileStores";

/** One drive of `remote_mounts`. */
export interface RemoteMountInfo {
  path: string;
  homePath: string | null;
  label: string;
  descriptor: string;
}

/** The drives the program has mounted; entries that do not fit are left out. */
export async function readRemoteMounts(): Promise<RemoteMountInfo[]> {
  const answer = await commandBridge.remoteMounts<unknown>();
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (d): d is RemoteMountInfo =>
      typeof d === "object" && d !== null && typeof d.path === "string" && typeof d.label === "string" && typeof d.descriptor === "string",
  );
}

const allBelow = (paths: string[], mountPath: string) => paths.every((p) => p.startsWith(mountPath + "/"));

export interface ObjectStorageTransfer {
  profile: ObjectStorageProfile;
  mountPath: string;
  sourceIsObjectStorage: boolean;
}

/** The `objectStorage` argument of `run_job`: a store holding every source, else one holding every target. */
export async function objectStorageTransferTarget(
  items: readonly { src: string; dst: string }[],
): Promise<ObjectStorageTransfer | undefined> {
  if (items.length === 0) return undefined;
  const drives = await readRemoteMounts();
  const mounted = objectStorageProfiles().flatMap((profile) => {
    const drive = drives.find((d) => d.descriptor === objectStorageDescriptor(profile));
    return drive ? [{ profile, mountPath: drive.path }] : [];
  });
  for (const sourceIsObjectStorage of [true, false]) {
    const paths = items.map((item) => (sourceIsObjectStorage ? item.src : item.dst));
    const found = mounted.find((m) => allBelow(paths, m.mountPath));
    if (found) return { ...found, sourceIsObjectStorage };
  }
  return undefined;
}

/** The `remoteStorage` argument of `run_job`: never any, the page sends none. */
export async function remoteStorageTransferTarget(_items: readonly { src: string; dst: string }[]): Promise<undefined> {
  return undefined;
}

export interface ObjectStorageDelete {
  profile: ObjectStorageProfile;
  mountPath: string;
  directoryPaths: string[];
}

/** The `objectStorage` argument of `run_network_delete`: the first store holding every path. */
export async function objectStorageDeleteTarget(
  paths: string[],
  directoryPaths: string[] = [],
): Promise<ObjectStorageDelete | undefined> {
  if (paths.length === 0) return undefined;
  const drives = await readRemoteMounts();
  for (const profile of objectStorageProfiles()) {
    const drive = drives.find((d) => d.descriptor === objectStorageDescriptor(profile));
    if (drive && allBelow(paths, drive.path)) return { profile, mountPath: drive.path, directoryPaths };
  }
  return undefined;
}

export interface RemoteStorageDelete {
  spec: RemoteProfile;
  mountPath: string;
}

/** The `remoteStorage` argument of `run_network_delete`: the first server (not SFTP) holding every path. */
export async function remoteDeleteTarget(paths: string[]): Promise<RemoteStorageDelete | undefined> {
  if (paths.length === 0) return undefined;
  const drives = await readRemoteMounts();
  for (const spec of remoteProfiles()) {
    if (spec.protocol === "sftp") continue;
    const drive = drives.find((d) => d.descriptor === remoteDescriptor(spec));
    if (drive && allBelow(paths, drive.path)) return { spec, mountPath: drive.path };
  }
  return undefined;
}
