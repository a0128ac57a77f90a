// Keeps paths that the native side reported deleted on network locations out of the listings
// for a while: network file systems may go on listing a deleted entry for some time.

const EXPIRY_MS = 60_000;
const DATA_VOLUME = "/System/Volumes/Data";

export interface ListingSnapshot {
  revision: number;
  paths: Set<string>;
}

/** The tracked form of a path: no data-volume prefix, no trailing slashes, "/" when empty. */
export function normalizeTrackedPath(path: string): string {
  let p = path;
  if (p.startsWith(DATA_VOLUME + "/")) p = p.slice(DATA_VOLUME.length);
  let end = p.length;
  while (end > 0 && p.charCodeAt(end - 1) === 47 /* "/" */) end--;
  p = p.slice(0, end);
  return p === "" ? "/" : p;
}

/** True when `path` equals `base` or lies below it. */
export function isPathOrBelow(path: string, base: string): boolean {
  return path === base || (path.length > base.length && path.startsWith(base) && path[base.length] === "/");
}

export class PendingDeleteTracker {
  /** Raised by every non-empty deletion report. */
  revision = 0;
  /** Tracked path → expiry (ms since the epoch). */
  pending = new Map<string, number>();

  /** Records a deletion report: each path stays hidden for 60 s from now. */
  confirm(paths: readonly string[]): void {
    if (paths.length === 0) return;
    this.revision++;
    const expiry = Date.now() + EXPIRY_MS;
    for (const path of paths) this.pending.set(normalizeTrackedPath(path), expiry);
  }

  /** Drops expired paths and takes a snapshot for a listing that starts now. */
  beginListing(): ListingSnapshot {
    const now = Date.now();
    for (const [path, expiry] of this.pending) {
      if (expiry <= now) this.pending.delete(path);
    }
    return { revision: this.revision, paths: new Set(this.pending.keys()) };
  }

  /** The entries neither equal to nor below any of `paths` (default: every tracked path). */
  visible<E extends { path: string }>(entries: readonly E[], paths?: Iterable<string>): E[] {
    const bases = [...(paths ?? this.pending.keys())];
    if (bases.length === 0) return entries.slice();
    return entries.filter((entry) => {
      const p = normalizeTrackedPath(entry.path);
      return !bases.some((base) => isPathOrBelow(p, base));
    });
  }

  /**
   * Applies a finished listing of `dir`: forgets reported children that the listing no longer
   * holds, and answers the entries to show, or null when a report arrived during the listing.
   */
  reconcile<E extends { path: string }>(
    dir: string,
    entries: readonly E[],
    snapshot: ListingSnapshot,
    showHidden: boolean,
  ): E[] | null {
    if (snapshot.revision !== this.revision) return null;
    let base = normalizeTrackedPath(dir);
    if (base.endsWith("/")) base = base.slice(0, -1);
    const prefix = base + "/";
    let listed: Set<string> | null = null;
    for (const path of snapshot.paths) {
      if (!path.startsWith(prefix)) continue;
      const rest = path.slice(prefix.length);
      if (rest === "" || rest.includes("/")) continue;
      // A hidden name cannot be missing from a listing made without hidden files.
      if (!showHidden && rest.startsWith(".")) continue;
      listed ??= new Set(entries.map((e) => normalizeTrackedPath(e.path)));
      if (!listed.has(path)) this.pending.delete(path);
    }
    return this.visible(entries, snapshot.paths);
  }
}
