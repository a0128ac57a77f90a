// Where a saved sync profile's folders live when they lie on a drive the program mounted or on a
// network bookmark, so that the profile still finds them when the drive comes back elsewhere.
import { isSameOrInside, joinPath, trimTrailingSlashes } from "../frame/pathUtils";
import type { RemoteMountInfo } from "./driveResolvers";
import type { NetworkPathRef, RemotePathRef } from "./profileStores";

/** One entry of `list_network_bookmarks` as these helpers read it. */
export interface NetworkBookmark {
  url: string;
  mountPath?: string | null;
  connected?: boolean;
}

// The part of `path` below `folder`, without a leading "/" ("" for the folder itself).
function below(folder: string, path: string): string {
  const base = trimTrailingSlashes(folder);
  const rest = trimTrailingSlashes(path).slice(base.length);
  return rest.replace(/^\/+/, "");
}

// The longest of the folders that is `path` or holds it.
function longestHolder<T>(path: string, items: readonly T[], folderOf: (item: T) => string | null | undefined): T | undefined {
  let best: T | undefined;
  let bestLength = -1;
  for (const item of items) {
    const folder = folderOf(item);
    if (!folder || !isSameOrInside(folder, path)) continue;
    const length = trimTrailingSlashes(folder).length;
    if (length > bestLength) {
      best = item;
      bestLength = length;
    }
  }
  return best;
}

const pathIn = (folder: string, rest: string) => (rest === "" ? folder : joinPath(folder, rest));

/** The mounted drive holding `path` (the deepest), as its descriptor and the rest of the path. */
export function remoteRefForPath(path: string, drives: readonly RemoteMountInfo[]): RemotePathRef | null {
  const drive = longestHolder(path, drives, (d) => d.path);
  return drive ? { descriptor: drive.descriptor, relativePath: below(drive.path, path) } : null;
}

/** The path a drive reference stands for now: below the first mounted drive with its descriptor; null when none is. */
export function pathForRemoteRef(ref: RemotePathRef, drives: readonly RemoteMountInfo[]): string | null {
  const drive = drives.find((d) => d.descriptor === ref.descriptor);
  return drive ? pathIn(drive.path, ref.relativePath) : null;
}

/** The bookmark whose folder holds `path` (the deepest), connected or not. */
export function networkRefForPath(path: string, bookmarks: readonly NetworkBookmark[]): NetworkPathRef | null {
  const bookmark = longestHolder(path, bookmarks, (b) => b.mountPath);
  return bookmark ? { url: bookmark.url, relativePath: below(bookmark.mountPath!, path) } : null;
}

/** The path a bookmark reference stands for now; null unless that bookmark is connected. */
export function pathForNetworkRef(ref: NetworkPathRef, bookmarks: readonly NetworkBookmark[]): string | null {
  const bookmark = bookmarks.find((b) => b.url === ref.url && b.connected === true && b.mountPath);
  return bookmark ? pathIn(bookmark.mountPath!, ref.relativePath) : null;
}

/** A path inside the program's drive folder (…/Tandemix/Remote/Volumes/<label>/<rest>, any case). */
export interface RemoteVolumePath {
  label: string;
  rest: string;
}

export function parseRemoteVolumePath(path: string): RemoteVolumePath | null {
  const parts = path.split("/").filter((p) => p !== "");
  const folders = ["tandemix", "remote", "volumes"];
  for (let i = 0; i + folders.length < parts.length; i++) {
    if (folders.every((name, k) => parts[i + k].toLowerCase() === name)) {
      return { label: parts[i + folders.length], rest: parts.slice(i + folders.length + 1).join("/") };
    }
  }
  return null;
}

// The label a drive folder gets when its name is taken: the name, a space and 2 to 50.
function numberedLabel(label: string, base: string): boolean {
  const match = /^(.*) ([0-9]+)$/.exec(label);
  if (!match || match[1] !== base) return false;
  const n = Number(match[2]);
  return String(n) === match[2] && n >= 2 && n <= 50;
}

/**
 * The same drive now: the mounted one with the label, else the one drive whose label differs
 * only by a folder number (mounted as "Server 2" where "Server" was taken, or the other way);
 * null when there is none or more than one, so a profile never lands on another drive.
 */
export function rebaseRemoteVolumePath(
  parsed: RemoteVolumePath,
  drives: readonly RemoteMountInfo[],
): { path: string; ref: RemotePathRef } | null {
  let drive = drives.find((d) => d.label === parsed.label);
  if (!drive) {
    const numbered = drives.filter((d) => numberedLabel(d.label, parsed.label) || numberedLabel(parsed.label, d.label));
    if (numbered.length !== 1) return null;
    drive = numbered[0];
  }
  return { path: pathIn(drive.path, parsed.rest), ref: { descriptor: drive.descriptor, relativePath: parsed.rest } };
}
