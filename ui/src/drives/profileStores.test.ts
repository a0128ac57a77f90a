// The saved profiles as read back from storage, and the drive resolvers over them.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, loadStoreWithFakeShell } from "../frame/storeFakeShell";

let shell: FakeShell;
let P: typeof import("./profileStores");
let R: typeof import("./driveResolvers");

async function load(stored: Record<string, unknown>) {
  localStorage.clear();
  for (const [key, value] of Object.entries(stored)) {
    localStorage.setItem(`tandemix:${key}:v1`, typeof value === "string" ? value : JSON.stringify(value));
  }
  ({ shell } = await loadStoreWithFakeShell());
  P = await import("./profileStores");
  R = await import("./driveResolvers");
}

beforeEach(() => load({}));

describe("sync profiles", () => {
  const good = { id: "sync-1", name: "A", src: "/a", dst: "/b" };

  it("reads what fits and drops or defaults the rest", async () => {
    await load({
      "sync-profiles": [
        { ...good, mode: "twoWay", maxFileSizeMb: 2.7, deleteExtra: 1, extra: "kept" },
        { ...good, id: "sync-2", mode: "TwoWay", maxFileSizeMb: -1, ignorePatterns: 5,
          remotePaths: { src: { descriptor: "sftp://a@h:22", relativePath: "x" }, dst: { descriptor: 3 } }, networkPaths: "no" },
        { ...good, id: 3 },
        "not an object",
      ],
    });
    expect(P.syncProfiles()).toEqual([
      { ...good, mode: "twoWay", maxFileSizeMb: 2, deleteExtra: true, extra: "kept", ignorePatterns: "", verifyChecksums: false },
      { ...good, id: "sync-2", mode: "oneWay", maxFileSizeMb: 0, deleteExtra: false, ignorePatterns: "", verifyChecksums: false,
        remotePaths: { src: { descriptor: "sftp://a@h:22", relativePath: "x" } } },
    ]);
  });

  it.each(["not json", "{}", "null"])("reads %j as no profiles", async (text) => {
    await load({ "sync-profiles": text });
    expect(P.syncProfiles()).toEqual([]);
  });

  it("saves in place, appends, deletes, and writes the whole list", async () => {
    const profile = P.readSyncProfile(good)!;
    P.saveSyncProfile(profile);
    P.saveSyncProfile({ ...profile, id: "sync-2", name: "B" });
    P.saveSyncProfile({ ...profile, name: "A2" });
    expect(P.syncProfiles().map((p) => p.name)).toEqual(["A2", "B"]);
    P.deleteSyncProfile("sync-1");
    expect(JSON.parse(localStorage.getItem("tandemix:sync-profiles:v1")!).map((p: { name: string }) => p.name)).toEqual(["B"]);
    expect(P.newSyncProfileId()).toMatch(/^sync-\d+-[0-9a-z]{1,7}$/);
  });
});

describe("the other stores as the drive check reads them", () => {
  it("checks NFS, remote and object-storage profiles", async () => {
    await load({
      "nfs-profiles": [{ host: "nas", path: "/export", version: "v9" }, { host: "nas", path: "export" }, { host: " ", path: "/x" }],
      "remote-profiles": [
        { protocol: "ftpsImplicit", host: "h", username: " ann ", port: null },
        { protocol: "gopher", host: "h", username: "u" },
      ],
      "object-storage-profiles": [{ id: "object-1", name: "B", protocol: "swift", parallelTransfers: 2 }, { id: "x", protocol: "s3" }],
    });
    expect(P.nfsProfiles()).toEqual([
      { id: "nfs://nas/export", host: "nas", path: "/export", version: "auto", security: "auto", realm: "", transport: "auto",
        noLocks: false, label: "", allowInsecure: false },
    ]);
    const [remote] = P.remoteProfiles();
    expect(P.remoteProfiles()).toHaveLength(1);
    expect(remote.id).toBe("ftpsImplicit|h||ann|");
    expect(P.remoteDescriptor(remote)).toBe("ftps:// ann @h:990");
    expect(P.remoteDescriptor({ ...remote, protocol: "webdav", port: 8443 })).toBe("webdav:// ann @h:8443");
    const [objects] = P.objectStorageProfiles();
    expect(P.objectStorageProfiles()).toHaveLength(1);
    expect([objects.parallelTransfers, objects.pathStyle, objects.region, P.objectStorageDescriptor(objects)]).toEqual([1, true, "us-east-1", "swift://object-1"]);
  });
});

const stored = (name: string) => JSON.parse(localStorage.getItem(`tandemix:${name}:v1`) ?? "null");

describe("saving and deleting", () => {
  const nfs = { host: "nas", path: "/export", version: "auto", security: "auto", realm: "", transport: "auto", noLocks: false, label: "", allowInsecure: false } as const;
  const remote = { protocol: "sftp", host: "h", username: "bob", port: null, path: "", label: "", domain: "", basePath: "", vendor: "" } as const;

  it("keeps one NFS profile per descriptor, at the end", async () => {
    await P.saveNfsProfile(nfs);
    await P.saveNfsProfile({ ...nfs, path: "/other" });
    await P.saveNfsProfile({ ...nfs, label: "again" });
    expect(P.nfsProfiles().map((p) => [p.id, p.label])).toEqual([["nfs://nas/other", ""], ["nfs://nas/export", "again"]]);
    await P.deleteNfsProfile("nfs://nas/other");
    expect(stored("nfs-profiles").map((p: { id: string }) => p.id)).toEqual(["nfs://nas/export"]);
  });

  it("replaces a server with the same descriptor or the same id, and stores no password", async () => {
    await P.saveRemoteProfile({ ...remote, port: null, password: "secret" } as never);
    await P.saveRemoteProfile({ ...remote, port: 22 });
    expect(P.remoteProfiles().map((p) => p.port)).toEqual([22]);
    await P.saveRemoteProfile({ ...remote, username: " bob" });
    await P.saveRemoteProfile({ ...remote, username: "bob", port: null });
    expect(P.remoteProfiles().map((p) => p.username)).toEqual(["bob"]);
    expect(JSON.stringify(stored("remote-profiles"))).not.toContain("secret");
    await P.deleteRemoteProfile(P.remoteProfiles()[0].id);
    expect(P.remoteProfiles()).toEqual([]);
  });

  it("saves object stores in place, and merges only what is new", async () => {
    const a = { ...P.newObjectStorageProfile(), id: "object-a", name: "A" };
    await P.saveObjectStorageProfile(a);
    await P.saveObjectStorageProfile({ ...a, name: "A2" });
    expect(P.objectStorageProfiles().map((p) => p.name)).toEqual(["A2"]);
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    await P.mergeImportedObjectStorageProfiles([{ ...a, name: "imported" }, { id: "bad" }]);
    expect(setItem).not.toHaveBeenCalled();
    await P.mergeImportedObjectStorageProfiles([{ ...a, id: "object-b", name: "B" }, { ...a, name: "imported" }]);
    expect(P.objectStorageProfiles().map((p) => p.name)).toEqual(["A2", "B"]);
    setItem.mockRestore();
    await P.deleteObjectStorageProfile("object-a");
    expect(stored("object-storage-profiles").map((p: { id: string }) => p.id)).toEqual(["object-b"]);
  });

  it("rejects and changes nothing when storage refuses, except the sync list, which keeps the change", async () => {
    const a = { ...P.newObjectStorageProfile(), id: "object-a", name: "A" };
    await P.saveNfsProfile(nfs);
    await P.saveRemoteProfile(remote);
    await P.saveObjectStorageProfile(a);
    const before = { ...localStorage };
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    await expect(P.saveNfsProfile({ ...nfs, path: "/new" })).rejects.toThrow();
    await expect(P.deleteNfsProfile("nfs://nas/export")).rejects.toThrow();
    await expect(P.saveRemoteProfile({ ...remote, host: "other" })).rejects.toThrow();
    await expect(P.deleteRemoteProfile(P.remoteProfiles()[0].id)).rejects.toThrow();
    await expect(P.saveObjectStorageProfile({ ...a, id: "object-b" })).rejects.toThrow();
    await expect(P.deleteObjectStorageProfile("object-a")).rejects.toThrow();
    await expect(P.mergeImportedObjectStorageProfiles([{ ...a, id: "object-c" }])).rejects.toThrow();
    expect([P.nfsProfiles().length, P.remoteProfiles().length, P.objectStorageProfiles().length]).toEqual([1, 1, 1]);
    P.saveSyncProfile(P.readSyncProfile({ id: "sync-1", name: "A", src: "/a", dst: "/b" })!);
    expect(P.syncProfiles().map((p) => p.id)).toEqual(["sync-1"]);
    setItem.mockRestore();
    expect({ ...localStorage }).toEqual(before);
  });

  it("keeps what another window saved since this one started", async () => {
    await P.saveNfsProfile(nfs);
    const other = { ...stored("nfs-profiles")[0], id: "x", path: "/from-b" };
    localStorage.setItem("tandemix:nfs-profiles:v1", JSON.stringify([...stored("nfs-profiles"), other]));
    localStorage.setItem("tandemix:sync-profiles:v1", JSON.stringify([{ id: "sync-b", name: "B", src: "/a", dst: "/b" }]));
    await P.saveNfsProfile({ ...nfs, path: "/mine" });
    P.saveSyncProfile(P.readSyncProfile({ id: "sync-a", name: "A", src: "/a", dst: "/b" })!);
    expect(P.nfsProfiles().map((p) => p.path)).toEqual(["/export", "/from-b", "/mine"]);
    expect(P.syncProfiles().map((p) => p.id)).toEqual(["sync-b", "sync-a"]);
  });
});

describe("parseRemoteDescriptor", () => {
  it.each([
    ["ftps://u@h:990", { protocol: "ftpsImplicit", username: "u", host: "h", port: 990 }],
    ["ftps://u@h:21", { protocol: "ftpsExplicit", username: "u", host: "h", port: 21 }],
    ["ftps://u@h:2121", { protocol: "ftpsExplicit", username: "u", host: "h", port: 2121 }],
    ["sftp://u@[::1]:22", { protocol: "sftp", username: "u", host: "[::1]", port: 22 }],
    ["webdav://@h:8443", { protocol: "webdav", username: "", host: "h", port: 8443 }],
    ["SFTP://u@h:22", null],
    ["gopher://u@h:70", null],
    ["sftp://u@h", null],
    ["sftp://u@h:22x", null],
  ])("%j is %j", (text, parts) => expect(P.parseRemoteDescriptor(text)).toEqual(parts));

  it("reads back what remoteDescriptor writes", () => {
    const [profile] = [{ protocol: "smb", username: "ann", host: "nas", port: null }] as const;
    expect(P.parseRemoteDescriptor(P.remoteDescriptor(profile))).toEqual({ protocol: "smb", username: "ann", host: "nas", port: 445 });
  });
});

describe("drive resolvers", () => {
  const drives = [
    { path: "/mnt/a", homePath: null, label: "a", descriptor: "s3://object-a" },
    { path: "/mnt/b", homePath: null, label: "b", descriptor: "s3://object-b" },
    { path: "/mnt/smb", homePath: null, label: "smb", descriptor: "smb://u@h:445" },
    { path: "/mnt/sftp", homePath: null, label: "sftp", descriptor: "sftp://u@h:22" },
  ];
  beforeEach(async () => {
    await load({
      "object-storage-profiles": [{ id: "object-b", name: "B", protocol: "s3" }, { id: "object-a", name: "A", protocol: "s3" }],
      "remote-profiles": [{ protocol: "sftp", host: "h", username: "u", port: null }, { protocol: "smb", host: "h", username: "u", port: null }],
    });
    shell.on("remote_mounts", () => drives);
  });

  it("finds the store that holds every source before one that holds every target", async () => {
    const items = [{ src: "/mnt/a/x", dst: "/mnt/b/x" }, { src: "/mnt/a/y", dst: "/mnt/b/y" }];
    expect(await R.objectStorageTransferTarget(items)).toMatchObject({ mountPath: "/mnt/a", sourceIsObjectStorage: true });
    expect(await R.objectStorageTransferTarget([{ src: "/home/x", dst: "/mnt/b/x" }])).toMatchObject({ mountPath: "/mnt/b", sourceIsObjectStorage: false });
    const back = items.map(({ src, dst }) => ({ src: dst, dst: src }));
    expect(await R.objectStorageTransferTarget(back)).toMatchObject({ mountPath: "/mnt/b", sourceIsObjectStorage: true });
    expect(await R.objectStorageTransferTarget([{ src: "/home/x", dst: "/mnt/a" }])).toBeUndefined();
    expect(await R.objectStorageTransferTarget([])).toBeUndefined();
    expect(await R.remoteStorageTransferTarget(items)).toBeUndefined();
  });

  it("finds the drive a deletion lies on; never an SFTP server", async () => {
    expect(await R.objectStorageDeleteTarget(["/mnt/a/x"], ["/mnt/a/x"])).toMatchObject({ mountPath: "/mnt/a", directoryPaths: ["/mnt/a/x"] });
    expect(await R.objectStorageDeleteTarget(["/mnt/a/x", "/mnt/b/y"])).toBeUndefined();
    expect(await R.remoteDeleteTarget(["/mnt/smb/x"])).toMatchObject({ mountPath: "/mnt/smb", spec: { protocol: "smb" } });
    expect(await R.remoteDeleteTarget(["/mnt/sftp/x"])).toBeUndefined();
    expect(await R.remoteDeleteTarget([])).toBeUndefined();
  });

  it("rejects when the drive list cannot be read", async () => {
    shell.on("remote_mounts", () => {
      throw "down";
    });
    await expect(R.remoteDeleteTarget(["/x"])).rejects.toBe("down");
  });
});

describe("showTrashMarkerAlert", () => {
  it.each([
    ["TIMEMACHINE_PROTECTED\u001f/Volumes/TM/x", "Protected by Time Machine", "Items inside a Time Machine backup can be neither moved to the Trash nor deleted."],
    ["NETWORK_BUSY\u001f/Volumes/net/dir/busy/", "Cannot delete", "“busy” is still in use or the folder is not empty. Please close any open files and try again."],
  ])("explains %j", async (text, title, message) => {
    const modals = await import("../frame/modalDialogs");
    const alert = vi.spyOn(modals, "alertDialog").mockResolvedValue();
    const T = await import("../frame/trashMarkers");
    (await import("../i18n")).setLanguage("en");
    expect(await T.showTrashMarkerAlert(text)).toBe(true);
    expect(alert).toHaveBeenCalledWith({ title, message });
    expect(await T.showTrashMarkerAlert("NEEDS_ADMIN: /x")).toBe(false);
  });
});
