// The profile stores: what a stored list reads as, the descriptors that tie profiles to drives,
// merging imported object stores and deleting.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Stores = typeof import("./profileStores");

async function load(stored: Record<string, unknown> = {}): Promise<Stores> {
  vi.resetModules();
  localStorage.clear();
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, typeof value === "string" ? value : JSON.stringify(value));
  return import("./profileStores");
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("reading stored lists", () => {
  it.each([
    ["absent", undefined],
    ["not JSON", "{oops"],
    ["not an array", { host: "nas", path: "/x" }],
  ])("reads a list that is %s as empty", async (_, text) => {
    const stores = await load(text === undefined ? {} : { "tandemix:nfs-profiles:v1": text, "tandemix:sync-profiles:v1": text });
    expect([stores.nfsProfiles(), stores.syncProfiles(), stores.remoteProfiles(), stores.objectStorageProfiles()]).toEqual([[], [], [], []]);
  });

  it("keeps NFS profiles with a host and an absolute path, with known choices only", async () => {
    const stores = await load({
      "tandemix:nfs-profiles:v1": [
        { host: " nas ", path: "/export", version: "v9", security: "krb5p", noLocks: "yes", label: 3, id: "stale" },
        { host: "nas", path: "export" },
        { host: "  ", path: "/x" },
        "nfs://nas/x",
      ],
    });
    expect(stores.nfsProfiles()).toEqual([
      {
        host: " nas ",
        path: "/export",
        version: "auto",
        security: "krb5p",
        realm: "",
        transport: "auto",
        noLocks: false,
        label: "",
        allowInsecure: false,
        id: "nfs:// nas /export",
      },
    ]);
  });

  it("keeps sync profiles with texts for id, name and both folders, and their other fields", async () => {
    const stores = await load({
      "tandemix:sync-profiles:v1": [
        {
          id: "sync-1",
          name: "B",
          src: "/a",
          dst: "/b",
          mode: "twoWay",
          maxFileSizeMb: 2.7,
          colour: "red",
          remotePaths: { src: { descriptor: "sftp://a@h:22", relativePath: "x" }, dst: { descriptor: 1, relativePath: "y" } },
        },
        { id: "sync-2", name: "C", src: "/a" },
      ],
    });
    expect(stores.syncProfiles()).toEqual([
      {
        id: "sync-1",
        name: "B",
        src: "/a",
        dst: "/b",
        deleteExtra: false,
        ignorePatterns: "",
        mode: "twoWay",
        verifyChecksums: false,
        maxFileSizeMb: 2,
        colour: "red",
        remotePaths: { src: { descriptor: "sftp://a@h:22", relativePath: "x" } },
      },
    ]);
  });

  it("keeps remote profiles of a known protocol and recomputes their id", async () => {
    const stores = await load({
      "tandemix:remote-profiles:v1": [
        { protocol: "sftp", host: " h ", username: " u ", path: " /p ", id: "old" },
        { protocol: "gopher", host: "h", username: "u" },
        { protocol: "smb", host: "h" },
      ],
    });
    expect(stores.remoteProfiles()).toEqual([
      { protocol: "sftp", host: " h ", username: " u ", port: null, path: " /p ", label: "", domain: "", basePath: "", vendor: "", id: "sftp|h||u|/p" },
    ]);
  });

  it("fills object-storage profiles from a new one and reads their switches strictly", async () => {
    const stores = await load({
      "tandemix:object-storage-profiles:v1": [
        { id: "object-1", name: "A", protocol: "swift", parallelTransfers: 2, swiftAuthVersion: "v2", region: "eu" },
        { id: "object-2", name: "B", protocol: "s3", pathStyle: false, parallelTransfers: 4 },
        { id: "object-3", name: "C", protocol: "ftp" },
      ],
    });
    const [a, b] = stores.objectStorageProfiles();
    expect(stores.objectStorageProfiles()).toHaveLength(2);
    expect([a.pathStyle, a.parallelTransfers, a.swiftAuthVersion, a.region, a.swiftIdentityPath]).toEqual([true, 1, "v2", "eu", "/identity/v3"]);
    expect([b.pathStyle, b.parallelTransfers, b.swiftAuthVersion, b.region]).toEqual([false, 4, "v3", "us-east-1"]);
  });
});

describe("descriptors", () => {
  it.each([
    [{ protocol: "sftp", username: "u", host: "h", port: null }, "sftp://u@h:22"],
    [{ protocol: "ftpsImplicit", username: "u", host: "h", port: null }, "ftps://u@h:990"],
    [{ protocol: "ftpsExplicit", username: "u", host: "h", port: 990 }, "ftps://u@h:990"],
    [{ protocol: "webdav", username: "", host: "dav", port: 8443 }, "webdav://@dav:8443"],
  ] as const)("%j is %s", async (profile, descriptor) => {
    const stores = await load();
    expect(stores.remoteDescriptor(profile)).toBe(descriptor);
  });

  it.each([
    ["ftps://u@h:990", { protocol: "ftpsImplicit", username: "u", host: "h", port: 990 }],
    ["ftps://u@h:21", { protocol: "ftpsExplicit", username: "u", host: "h", port: 21 }],
    ["ftps://u@h:2121", { protocol: "ftpsExplicit", username: "u", host: "h", port: 2121 }],
    ["smb://u@[fe80::1]:445", { protocol: "smb", username: "u", host: "[fe80::1]", port: 445 }],
    ["sftp://u@a@b:22", { protocol: "sftp", username: "u", host: "a@b", port: 22 }],
    ["nfs://nas/export", undefined],
    ["gopher://u@h:70", undefined],
    ["SFTP://u@h:22", undefined],
    ["sftp://u@h:22x", undefined],
  ])("parses %s", async (text, parsed) => {
    const stores = await load();
    expect(stores.parseRemoteDescriptor(text)).toEqual(parsed);
  });

  it("names an NFS drive by host and export path", async () => {
    const stores = await load();
    expect(stores.nfsDescriptor({ host: "nas", path: "/export/a" })).toBe("nfs://nas/export/a");
  });
});

describe("changes", () => {
  it("merges imported object stores whose id is new, in order, writing only when one was added", async () => {
    const stores = await load({ "tandemix:object-storage-profiles:v1": [{ id: "object-1", name: "A", protocol: "s3" }] });
    const write = vi.spyOn(Storage.prototype, "setItem");
    stores.mergeImportedObjectStorageProfiles([{ id: "object-1", name: "A again", protocol: "s3" }, { bad: true }]);
    stores.mergeImportedObjectStorageProfiles("not a list");
    expect(write).not.toHaveBeenCalled();
    stores.mergeImportedObjectStorageProfiles([
      { id: "object-3", name: "C", protocol: "swift" },
      { id: "object-2", name: "B", protocol: "s3" },
      { id: "object-3", name: "C twice", protocol: "s3" },
    ]);
    expect(stores.objectStorageProfiles().map((p) => p.name)).toEqual(["A", "C", "B"]);
    expect(JSON.parse(localStorage.getItem("tandemix:object-storage-profiles:v1")!).map((p: { id: string }) => p.id)).toEqual([
      "object-1",
      "object-3",
      "object-2",
    ]);
  });

  it("deletes by id, and a storage that refuses fails the delete after the list changed", async () => {
    const stores = await load({ "tandemix:remote-profiles:v1": [{ protocol: "sftp", host: "h", username: "u" }] });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(() => stores.deleteRemoteProfile("sftp|h||u|")).toThrow("quota");
    expect(stores.remoteProfiles()).toEqual([]);
  });
});
