// The saved profiles of the page (sync jobs, NFS mounts, remote servers, object stores), each a
// list in browser storage that is read once when the script loads and written whole after every
// change; what is read back is checked, and records that do not fit are dropped or defaulted.
// Also the resolvers that tell a job or a deletion which of the program's own drives it touches.
import { createSignal, type Accessor } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { readStoredJson, writeStored } from "../frame/storageKeys";

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === "string";
const textOr = (value: unknown, fallback = ""): string => (isText(value) ? value : fallback);
const oneOf = <T extends string>(value: unknown, choices: readonly T[], fallback: T): T =>
  choices.includes(value as T) ? (value as T) : fallback;

// The stored objects of a list: absent, unreadable or non-array storage reads as empty.
function storedObjects(key: string): Json[] {
  const value = readStoredJson(key);
  return Array.isArray(value) ? value.filter(isObject) : [];
}

const randomBase36 = () => Math.random().toString(36).slice(2, 9);

/**
 * A list kept in storage under `key` and checked with `read`. Every change applies to the list
 * read afresh from storage (another window may have saved since this one started), and the page's
 * list takes the result only once storage holds it: a refusing storage changes nothing and rejects.
 * A change answering null writes nothing.
 */
function checkedStore<T>(key: string, read: (value: Json) => T | null) {
  const load = () => storedObjects(key).flatMap((value) => read(value) ?? []);
  const [list, setList] = createSignal<T[]>(load());
  const update = async (change: (stored: T[]) => T[] | null): Promise<void> => {
    const next = change(load());
    if (next === null) return;
    localStorage.setItem(key, JSON.stringify(next));
    setList(() => next);
  };
  return { list: list as Accessor<T[]>, update };
}

// ── Sync profiles ──────────────────────────────────────────────────────────

export const syncProfilesKey = "tandemix:sync-profiles:v1";

export interface RemotePathRef {
  descriptor: string;
  relativePath: string;
}
export interface NetworkPathRef {
  url: string;
  relativePath: string;
}
export interface SideRefs<T> {
  src?: T;
  dst?: T;
}

export interface SyncProfile {
  id: string;
  name: string;
  src: string;
  dst: string;
  deleteExtra: boolean;
  ignorePatterns: string;
  mode: "oneWay" | "twoWay";
  verifyChecksums: boolean;
  maxFileSizeMb: number;
  remotePaths?: SideRefs<RemotePathRef>;
  networkPaths?: SideRefs<NetworkPathRef>;
  [other: string]: unknown;
}

function sideRefs<T>(value: unknown, key: "descriptor" | "url"): SideRefs<T> | undefined {
  if (!isObject(value)) return undefined;
  const refs: SideRefs<T> = {};
  for (const side of ["src", "dst"] as const) {
    const ref = value[side];
    if (isObject(ref) && isText(ref[key]) && isText(ref.relativePath)) {
      refs[side] = { [key]: ref[key], relativePath: ref.relativePath } as T;
    }
  }
  return refs;
}

/** A stored sync profile as the page uses it, or null when it cannot be one. */
export function readSyncProfile(value: Json): SyncProfile | null {
  if (![value.id, value.name, value.src, value.dst].every(isText)) return null;
  const size = Number(value.maxFileSizeMb);
  const profile: SyncProfile = {
    ...value,
    id: value.id as string,
    name: value.name as string,
    src: value.src as string,
    dst: value.dst as string,
    deleteExtra: Boolean(value.deleteExtra),
    ignorePatterns: textOr(value.ignorePatterns),
    mode: value.mode === "twoWay" ? "twoWay" : "oneWay",
    verifyChecksums: Boolean(value.verifyChecksums),
    maxFileSizeMb: typeof value.maxFileSizeMb === "number" && Number.isFinite(size) && size > 0 ? Math.trunc(size) : 0,
  };
  const remote = sideRefs<RemotePathRef>(value.remotePaths, "descriptor");
  const network = sideRefs<NetworkPathRef>(value.networkPaths, "url");
  if (remote) profile.remotePaths = remote;
  else delete profile.remotePaths;
  if (network) profile.networkPaths = network;
  else delete profile.networkPaths;
  return profile;
}

const loadSyncProfiles = () => storedObjects(syncProfilesKey).flatMap((value) => readSyncProfile(value) ?? []);
const [syncProfileList, setSyncProfileList] = createSignal<SyncProfile[]>(loadSyncProfiles());

/** The saved sync profiles, in their order. */
export const syncProfiles: Accessor<SyncProfile[]> = syncProfileList;

// The sync dialog relies on the page's list taking every change, so a refusing storage is ignored
// here; the change still applies to what storage holds now, as the other stores' changes do.
function changeSyncProfiles(change: (stored: SyncProfile[]) => SyncProfile[]): void {
  const list = change(loadSyncProfiles());
  setSyncProfileList(list);
  writeStored(syncProfilesKey, JSON.stringify(list));
}

// The list with `item` in place of the one with its id, or appended.
function replaceById<T extends { id: string }>(list: T[], item: T): T[] {
  const at = list.findIndex((p) => p.id === item.id);
  return at < 0 ? [...list, item] : list.map((p, i) => (i === at ? item : p));
}

/** Replaces the profile with the same id where it stands, else appends it. */
export function saveSyncProfile(profile: SyncProfile): void {
  changeSyncProfiles((list) => replaceById(list, profile));
}

/** Removes the profile with that id. */
export function deleteSyncProfile(id: string): void {
  changeSyncProfiles((list) => list.filter((p) => p.id !== id));
}

/** "sync-", the time in milliseconds, "-" and seven base-36 characters. */
export function newSyncProfileId(): string {
  return `sync-${Date.now()}-${randomBase36()}`;
}

// ── NFS profiles ───────────────────────────────────────────────────────────

export interface NfsProfile {
  id: string;
  host: string;
  path: string;
  version: "auto" | "v2" | "v3" | "v4" | "v41";
  security: "auto" | "sys" | "krb5" | "krb5i" | "krb5p";
  realm: string;
  transport: "auto" | "tcp" | "udp";
  noLocks: boolean;
  label: string;
  allowInsecure: boolean;
}

/** "nfs://" + host + path: the descriptor of the mounted drive. */
export function nfsDescriptor(profile: Pick<NfsProfile, "host" | "path">): string {
  return `nfs://${profile.host}${profile.path}`;
}

function readNfsProfile(value: Json): NfsProfile | null {
  if (!isText(value.host) || value.host.trim() === "" || !isText(value.path) || !value.path.startsWith("/")) return null;
  const profile = {
    host: value.host,
    path: value.path,
    version: oneOf(value.version, ["auto", "v2", "v3", "v4", "v41"] as const, "auto"),
    security: oneOf(value.security, ["auto", "sys", "krb5", "krb5i", "krb5p"] as const, "auto"),
    realm: textOr(value.realm),
    transport: oneOf(value.transport, ["auto", "tcp", "udp"] as const, "auto"),
    noLocks: value.noLocks === true,
    label: textOr(value.label),
    allowInsecure: value.allowInsecure === true,
  };
  return { ...profile, id: nfsDescriptor(profile) };
}

const nfsStore = checkedStore("tandemix:nfs-profiles:v1", readNfsProfile);
/** The saved NFS profiles. */
export const nfsProfiles: Accessor<NfsProfile[]> = nfsStore.list;

/** Stores the profile under its descriptor, in place of one with that id, at the end; rejects when it does not fit or storage refuses. */
export function saveNfsProfile(request: Omit<NfsProfile, "id"> | NfsProfile): Promise<void> {
  const profile = readNfsProfile({ ...request });
  if (!profile) return Promise.reject(new Error("invalid NFS profile"));
  return nfsStore.update((list) => [...list.filter((p) => p.id !== profile.id), profile]);
}

/** Removes the NFS profile with that id; rejects when storage refuses. */
export function deleteNfsProfile(id: string): Promise<void> {
  return nfsStore.update((list) => list.filter((p) => p.id !== id));
}

// ── Remote-server profiles ─────────────────────────────────────────────────

export const remoteProtocols = ["sftp", "ftp", "ftpsExplicit", "ftpsImplicit", "smb", "webdav"] as const;
export type RemoteProtocol = (typeof remoteProtocols)[number];

const schemes: Record<RemoteProtocol, [scheme: string, port: number]> = {
  sftp: ["sftp", 22],
  ftp: ["ftp", 21],
  ftpsExplicit: ["ftps", 21],
  ftpsImplicit: ["ftps", 990],
  smb: ["smb", 445],
  webdav: ["webdav", 443],
};

export interface RemoteProfile {
  id: string;
  protocol: RemoteProtocol;
  host: string;
  username: string;
  port: number | null;
  path: string;
  label: string;
  domain: string;
  basePath: string;
  vendor: string;
  [other: string]: unknown;
}

/** scheme://user@host:port, the port the protocol's default when none is set (as the native side writes it). */
export function remoteDescriptor(profile: Pick<RemoteProfile, "protocol" | "username" | "host" | "port">): string {
  const [scheme, defaultPort] = schemes[profile.protocol];
  return `${scheme}://${profile.username}@${profile.host}:${profile.port ?? defaultPort}`;
}

function readRemoteProfile(value: Json): RemoteProfile | null {
  const protocol = value.protocol as RemoteProtocol;
  if (!remoteProtocols.includes(protocol) || !isText(value.host) || !isText(value.username)) return null;
  const port = typeof value.port === "number" ? value.port : null;
  const fields = {
    protocol,
    host: value.host,
    username: value.username,
    port,
    path: textOr(value.path),
    label: textOr(value.label),
    domain: textOr(value.domain),
    basePath: textOr(value.basePath),
    vendor: textOr(value.vendor),
  };
  const id = [protocol, fields.host.trim(), port ?? "", fields.username.trim(), fields.path.trim()].join("|");
  return { ...value, ...fields, id };
}

const remoteStore = checkedStore("tandemix:remote-profiles:v1", readRemoteProfile);
/** The saved remote-server profiles (never with a password). */
export const remoteProfiles: Accessor<RemoteProfile[]> = remoteStore.list;

/**
 * Stores the server without its password, at the end, in place of every profile with its
 * descriptor or its id (one id names one row, so "×" on it removes one server); rejects when it
 * does not fit or storage refuses.
 */
export function saveRemoteProfile(spec: Omit<RemoteProfile, "id"> | RemoteProfile): Promise<void> {
  const { password: _secret, ...record } = spec as Json;
  const profile = readRemoteProfile(record);
  if (!profile) return Promise.reject(new Error("invalid remote profile"));
  const descriptor = remoteDescriptor(profile);
  return remoteStore.update((list) => [
    ...list.filter((p) => p.id !== profile.id && remoteDescriptor(p) !== descriptor),
    profile,
  ]);
}

/** Removes the remote profile with that id; rejects when storage refuses. */
export function deleteRemoteProfile(id: string): Promise<void> {
  return remoteStore.update((list) => list.filter((p) => p.id !== id));
}

/**
 * The parts of a descriptor "scheme://user@host:port": the protocol of that scheme whose default
 * port is the port, else the first of the scheme; null for any other text.
 */
export function parseRemoteDescriptor(
  text: string,
): { protocol: RemoteProtocol; username: string; host: string; port: number } | null {
  const match = /^([a-z]+):\/\/([^@]*)@(.*):([0-9]+)$/.exec(text);
  if (!match) return null;
  const [, scheme, username, host, digits] = match;
  const port = Number(digits);
  const ofScheme = remoteProtocols.filter((p) => schemes[p][0] === scheme);
  if (ofScheme.length === 0) return null;
  const protocol = ofScheme.find((p) => schemes[p][1] === port) ?? ofScheme[0];
  return { protocol, username, host, port };
}

// ── Object-storage profiles ────────────────────────────────────────────────

export interface ObjectStorageProfile {
  id: string;
  name: string;
  protocol: "s3" | "swift";
  endpoint: string;
  region: string;
  container: string;
  pathStyle: boolean;
  accessKey: string;
  username: string;
  swiftProject: string;
  swiftUserDomain: string;
  swiftProjectDomain: string;
  swiftIdentityPath: string;
  swiftAuthVersion: "v2" | "v3";
  parallelTransfers: 1 | 4;
  [other: string]: unknown;
}

/** A new object-storage profile with its defaults. */
export function newObjectStorageProfile(): ObjectStorageProfile {
  return {
    id: `object-${Date.now()}-${randomBase36()}`,
    name: "",
    protocol: "s3",
    endpoint: "",
    region: "us-east-1",
    container: "",
    pathStyle: true,
    accessKey: "",
    username: "",
    swiftProject: "",
    swiftUserDomain: "Default",
    swiftProjectDomain: "Default",
    swiftIdentityPath: "/identity/v3",
    swiftAuthVersion: "v3",
    parallelTransfers: 1,
  };
}

/** protocol + "://" + id: the descriptor of the profile's drive. */
export function objectStorageDescriptor(profile: Pick<ObjectStorageProfile, "protocol" | "id">): string {
  return `${profile.protocol}://${profile.id}`;
}

function readObjectStorageProfile(value: Json): ObjectStorageProfile | null {
  if (!isText(value.id) || !isText(value.name) || (value.protocol !== "s3" && value.protocol !== "swift")) return null;
  return {
    ...newObjectStorageProfile(),
    ...value,
    pathStyle: value.pathStyle !== false,
    swiftAuthVersion: value.swiftAuthVersion === "v2" ? "v2" : "v3",
    parallelTransfers: value.parallelTransfers === 4 ? 4 : 1,
  } as ObjectStorageProfile;
}

const objectStore = checkedStore("tandemix:object-storage-profiles:v1", readObjectStorageProfile);
/** The saved object-storage profiles (never with a secret). */
export const objectStorageProfiles: Accessor<ObjectStorageProfile[]> = objectStore.list;

/** Replaces the profile with the same id where it stands, else appends it; rejects when it does not fit or storage refuses. */
export function saveObjectStorageProfile(profile: ObjectStorageProfile): Promise<void> {
  const checked = readObjectStorageProfile({ ...profile });
  if (!checked) return Promise.reject(new Error("invalid object-storage profile"));
  return objectStore.update((list) => replaceById(list, checked));
}

/** Removes the object-storage profile with that id; rejects when storage refuses. */
export function deleteObjectStorageProfile(id: string): Promise<void> {
  return objectStore.update((list) => list.filter((p) => p.id !== id));
}

/** Appends the imported profiles whose id is not saved yet, in their order; writes only when one is added. */
export function mergeImportedObjectStorageProfiles(profiles: unknown[]): Promise<void> {
  return objectStore.update((list) => {
    const added: ObjectStorageProfile[] = [];
    for (const value of profiles) {
      const profile = isObject(value) ? readObjectStorageProfile(value) : null;
      if (profile && !list.some((p) => p.id === profile.id) && !added.some((p) => p.id === profile.id)) added.push(profile);
    }
    return added.length === 0 ? null : [...list, ...added];
  });
}
