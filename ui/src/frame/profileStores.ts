// The four profile lists the page keeps in browser storage (NFS mounts, sync jobs, remote servers,
// object stores), read once when the script loads and written whole after each change, with the
// descriptors that tie a profile to its mounted drive. Dialogs add the saving operations.
import { createSignal, type Accessor } from "solid-js";
import { readStoredJson } from "./storageKeys";

export const profileStorageKeys = {
  nfs: "tandemix:nfs-profiles:v1",
  remote: "tandemix:remote-profiles:v1",
  objectStorage: "tandemix:object-storage-profiles:v1",
  sync: "tandemix:sync-profiles:v1",
} as const;

export type NfsVersion = "auto" | "v2" | "v3" | "v4" | "v41";
export type NfsSecurity = "auto" | "sys" | "krb5" | "krb5i" | "krb5p";
export type NfsTransport = "auto" | "tcp" | "udp";

export interface NfsProfile {
  host: string;
  path: string;
  version: NfsVersion;
  security: NfsSecurity;
  realm: string;
  transport: NfsTransport;
  noLocks: boolean;
  label: string;
  allowInsecure: boolean;
  id: string;
}

export interface PathOnDrive {
  descriptor: string;
  relativePath: string;
}

export interface PathOnShare {
  url: string;
  relativePath: string;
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
  remotePaths?: { src?: PathOnDrive; dst?: PathOnDrive };
  networkPaths?: { src?: PathOnShare; dst?: PathOnShare };
  [other: string]: unknown;
}

export type RemoteProtocol = "sftp" | "ftp" | "ftpsExplicit" | "ftpsImplicit" | "smb" | "webdav";

export interface RemoteProfile {
  protocol: RemoteProtocol;
  host: string;
  username: string;
  port: number | null;
  path: string;
  label: string;
  domain: string;
  basePath: string;
  vendor: string;
  id: string;
}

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

type Fields = Record<string, unknown>;
const isRecord = (value: unknown): value is Fields => typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown): string => (typeof value === "string" ? value : "");
const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;

/** Scheme and default port of each remote protocol, in the order a descriptor is read back. */
export const remoteProtocols: readonly { protocol: RemoteProtocol; scheme: string; port: number }[] = [
  { protocol: "sftp", scheme: "sftp", port: 22 },
  { protocol: "ftp", scheme: "ftp", port: 21 },
  { protocol: "ftpsExplicit", scheme: "ftps", port: 21 },
  { protocol: "ftpsImplicit", scheme: "ftps", port: 990 },
  { protocol: "smb", scheme: "smb", port: 445 },
  { protocol: "webdav", scheme: "webdav", port: 443 },
];

/** "nfs://" + host + export path: the id of an NFS profile and the descriptor of its drive. */
export function nfsDescriptor(profile: Pick<NfsProfile, "host" | "path">): string {
  return `nfs://${profile.host}${profile.path}`;
}

/** scheme://user@host:port (the protocol's default port when none is set): names the mounted drive. */
export function remoteDescriptor(profile: Pick<RemoteProfile, "protocol" | "username" | "host" | "port">): string {
  const known = remoteProtocols.find((p) => p.protocol === profile.protocol);
  const scheme = known?.scheme ?? profile.protocol;
  const port = profile.port ?? known?.port ?? "";
  return `${scheme}://${profile.username}@${profile.host}:${port}`;
}

/** The protocol, user, host and port a remote descriptor names; undefined for any other text. */
export function parseRemoteDescriptor(
  descriptor: string,
): { protocol: RemoteProtocol; username: string; host: string; port: number } | undefined {
  const match = /^([a-z]+):\/\/([^@]*)@(.*):([0-9]+)$/.exec(descriptor);
  if (!match) return undefined;
  const [, scheme, username, host, digits] = match;
  const port = Number(digits);
  const candidates = remoteProtocols.filter((p) => p.scheme === scheme);
  const chosen = candidates.find((p) => p.port === port) ?? candidates[0];
  return chosen ? { protocol: chosen.protocol, username, host, port } : undefined;
}

/** The id of a remote profile: protocol, host, port, user and path joined by "|". */
function remoteProfileId(p: Pick<RemoteProfile, "protocol" | "host" | "port" | "username" | "path">): string {
  return [p.protocol, p.host.trim(), p.port === null ? "" : String(p.port), p.username.trim(), p.path.trim()].join("|");
}

function readNfsProfile(raw: Fields): NfsProfile | null {
  if (typeof raw.host !== "string" || raw.host.trim() === "") return null;
  if (typeof raw.path !== "string" || !raw.path.startsWith("/")) return null;
  const profile = {
    host: raw.host,
    path: raw.path,
    version: oneOf(raw.version, ["auto", "v2", "v3", "v4", "v41"] as const, "auto"),
    security: oneOf(raw.security, ["auto", "sys", "krb5", "krb5i", "krb5p"] as const, "auto"),
    realm: text(raw.realm),
    transport: oneOf(raw.transport, ["auto", "tcp", "udp"] as const, "auto"),
    noLocks: raw.noLocks === true,
    label: text(raw.label),
    allowInsecure: raw.allowInsecure === true,
    id: "",
  };
  return { ...profile, id: nfsDescriptor(profile) };
}

function readSidePaths<K extends "descriptor" | "url">(raw: unknown, key: K) {
  if (!isRecord(raw)) return undefined;
  const side = (value: unknown) =>
    isRecord(value) && typeof value[key] === "string" && typeof value.relativePath === "string"
      ? ({ [key]: value[key], relativePath: value.relativePath } as Record<K, string> & { relativePath: string })
      : undefined;
  const paths: { src?: Record<K, string> & { relativePath: string }; dst?: Record<K, string> & { relativePath: string } } = {};
  const src = side(raw.src);
  const dst = side(raw.dst);
  if (src) paths.src = src;
  if (dst) paths.dst = dst;
  return paths;
}

function readSyncProfile(raw: Fields): SyncProfile | null {
  if (typeof raw.id !== "string" || typeof raw.name !== "string") return null;
  if (typeof raw.src !== "string" || typeof raw.dst !== "string") return null;
  const size = raw.maxFileSizeMb;
  const profile: SyncProfile = {
    ...raw,
    id: raw.id,
    name: raw.name,
    src: raw.src,
    dst: raw.dst,
    deleteExtra: !!raw.deleteExtra,
    ignorePatterns: text(raw.ignorePatterns),
    mode: raw.mode === "twoWay" ? "twoWay" : "oneWay",
    verifyChecksums: !!raw.verifyChecksums,
    maxFileSizeMb: typeof size === "number" && Number.isFinite(size) && size > 0 ? Math.floor(size) : 0,
  };
  delete profile.remotePaths;
  delete profile.networkPaths;
  const remotePaths = readSidePaths(raw.remotePaths, "descriptor");
  const networkPaths = readSidePaths(raw.networkPaths, "url");
  if (remotePaths) profile.remotePaths = remotePaths;
  if (networkPaths) profile.networkPaths = networkPaths;
  return profile;
}

const remoteProtocolNames = remoteProtocols.map((p) => p.protocol);

function readRemoteProfile(raw: Fields): RemoteProfile | null {
  if (!remoteProtocolNames.includes(raw.protocol as RemoteProtocol)) return null;
  if (typeof raw.host !== "string" || typeof raw.username !== "string") return null;
  const profile = {
    protocol: raw.protocol as RemoteProtocol,
    host: raw.host,
    username: raw.username,
    port: typeof raw.port === "number" ? raw.port : null,
    path: text(raw.path),
    label: text(raw.label),
    domain: text(raw.domain),
    basePath: text(raw.basePath),
    vendor: text(raw.vendor),
    id: "",
  };
  return { ...profile, id: remoteProfileId(profile) };
}

function randomBase36(): string {
  return Math.random().toString(36).slice(2, 9);
}

/** A new object-storage profile with the defaults every stored one is filled from. */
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

function readObjectStorageProfile(raw: Fields): ObjectStorageProfile | null {
  if (typeof raw.id !== "string" || typeof raw.name !== "string") return null;
  if (raw.protocol !== "s3" && raw.protocol !== "swift") return null;
  return {
    ...newObjectStorageProfile(),
    ...raw,
    id: raw.id,
    name: raw.name,
    protocol: raw.protocol,
    pathStyle: raw.pathStyle !== false,
    swiftAuthVersion: raw.swiftAuthVersion === "v2" ? "v2" : "v3",
    parallelTransfers: raw.parallelTransfers === 4 ? 4 : 1,
  };
}

/** The records of a stored list that read as profiles; anything else reads as an empty list. */
function readList<T>(value: unknown, read: (raw: Fields) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((raw) => {
    const profile = isRecord(raw) ? read(raw) : null;
    return profile ? [profile] : [];
  });
}

interface ProfileList<T> {
  list: Accessor<T[]>;
  /** Shows `next` and writes it; a storage that refuses makes this throw, after the list changed. */
  replace(next: T[]): void;
}

function createProfileList<T>(key: string, read: (raw: Fields) => T | null): ProfileList<T> {
  const [list, setList] = createSignal<T[]>(readList(readStoredJson(key), read));
  return {
    list,
    replace(next) {
      setList(() => next);
      localStorage.setItem(key, JSON.stringify(next));
    },
  };
}

const nfs = createProfileList(profileStorageKeys.nfs, readNfsProfile);
const sync = createProfileList(profileStorageKeys.sync, readSyncProfile);
const remote = createProfileList(profileStorageKeys.remote, readRemoteProfile);
const objectStorage = createProfileList(profileStorageKeys.objectStorage, readObjectStorageProfile);

export const nfsProfiles = nfs.list;
export const syncProfiles = sync.list;
export const remoteProfiles = remote.list;
export const objectStorageProfiles = objectStorage.list;

/** Removes the NFS profile with `id`. */
export function deleteNfsProfile(id: string): void {
  nfs.replace(nfsProfiles().filter((p) => p.id !== id));
}

/** Removes the remote profile with `id`. */
export function deleteRemoteProfile(id: string): void {
  remote.replace(remoteProfiles().filter((p) => p.id !== id));
}

/** Removes the object-storage profile with `id`. */
export function deleteObjectStorageProfile(id: string): void {
  objectStorage.replace(objectStorageProfiles().filter((p) => p.id !== id));
}

/** Appends the imported profiles whose id is not stored yet, in their order; writes only when one was added. */
export function mergeImportedObjectStorageProfiles(imported: unknown): void {
  const known = new Set(objectStorageProfiles().map((p) => p.id));
  const added = readList(imported, readObjectStorageProfile).filter((p) => {
    if (known.has(p.id)) return false;
    known.add(p.id);
    return true;
  });
  if (added.length > 0) objectStorage.replace([...objectStorageProfiles(), ...added]);
}
