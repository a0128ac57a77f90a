// Sync profiles: saving, loading and deleting in the dialog, finding their drives again, and
// running them from the sidebar.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { SyncProfile } from "../drives/profileStores";
import { clickButton, dialogsShow, escapeAll, loadJobs, openDialogs, openPanes, topDialogShows, unload, type JobsKit } from "./jobsTestKit";

let K: JobsKit;
const volumes = "/home/u/.local/share/Tandemix/Remote/Volumes";

const profile = (fields: Partial<SyncProfile> = {}): SyncProfile => ({
  id: "sync-1-abcdefg",
  name: "Photos",
  src: "/src/photos",
  dst: "/dst/photos",
  deleteExtra: false,
  ignorePatterns: "",
  mode: "oneWay",
  verifyChecksums: false,
  maxFileSizeMb: 0,
  ...fields,
});

async function load(stored: Record<string, unknown[]>) {
  localStorage.clear();
  for (const [key, list] of Object.entries(stored)) localStorage.setItem(`tandemix:${key}:v1`, JSON.stringify(list));
  K = await loadJobs();
  for (const command of ["sync_preview", "sync_two_way_preview"]) K.shell.on(command, () => []);
  for (const command of ["run_job", "move_to_trash", "cancel_job"]) K.shell.on(command, () => null);
  K.shell.on("list_network_bookmarks", () => []);
  await openPanes(K, ["photos/"]);
}

afterEach(async () => {
  await unload(K);
  localStorage.clear();
});

const stored = () => JSON.parse(localStorage.getItem("tandemix:sync-profiles:v1") ?? "[]") as SyncProfile[];

describe("in the dialog", () => {
  beforeEach(() => load({}));

  it("saves the options under a name the user gives, with the drive that holds a folder", async () => {
    K.shell.on("remote_mounts", () => [{ path: "/mnt/drive", homePath: null, label: "drive", descriptor: "sftp://ann@h:22" }]);
    K.sync.openSyncDialog("/src/photos", "/mnt/drive/backup/photos", "photos", "right");
    K.sync.setSyncMode("twoWay");
    K.sync.setSyncMaxFileSizeMb(10);
    K.sync.setSyncIgnoreText("*.tmp");
    const saving = K.profiles.saveSyncProfileFromDialog();
    await topDialogShows("Save sync profile: Profile name:");
    expect(document.querySelector<HTMLInputElement>(".prompt-input")!.value).toBe("photos");
    document.querySelector<HTMLInputElement>(".prompt-input")!.value = "  Backup  ";
    document.querySelector(".prompt-input")!.dispatchEvent(new InputEvent("input", { bubbles: true }));
    clickButton("Save profile");
    await saving;
    const [saved] = stored();
    expect(saved).toEqual({
      id: expect.stringMatching(/^sync-\d+-[0-9a-z]{1,7}$/),
      name: "Backup",
      src: "/src/photos",
      dst: "/mnt/drive/backup/photos",
      deleteExtra: false,
      ignorePatterns: "*.tmp",
      mode: "twoWay",
      verifyChecksums: false,
      maxFileSizeMb: 10,
      remotePaths: { dst: { descriptor: "sftp://ann@h:22", relativePath: "backup/photos" } },
    });
    expect(K.state.syncDialogState.loadedProfileId()).toBe(saved.id);
    // The loaded profile is saved again in place, without a question.
    K.sync.setSyncVerifyChecksums(true);
    await K.profiles.saveSyncProfileFromDialog();
    expect(stored()).toEqual([{ ...saved, verifyChecksums: true }]);
  });

  it("saves nothing for an empty name", async () => {
    K.sync.openSyncDialog("/src/photos", "/dst/photos", "photos", "right");
    const saving = K.profiles.saveSyncProfileFromDialog();
    await topDialogShows("Save sync profile: Profile name:");
    escapeAll();
    await saving;
    expect(stored()).toEqual([]);
  });
});

describe("loading, deleting, running", () => {
  beforeEach(() => load({ "sync-profiles": [profile({ mode: "twoWay", ignorePatterns: "a\nb", maxFileSizeMb: 3 })] }));

  it("loads a profile into the dialog without a preview, towards the pane that is not active", async () => {
    expect(await K.profiles.loadSyncProfileIntoDialog("sync-1-abcdefg")).toBe(true);
    const S = K.state.syncDialogState;
    expect(S.target()).toEqual({ src: "/src/photos", dst: "/dst/photos", srcName: "photos", target: "right" });
    expect([S.mode(), S.ignoreText(), S.maxFileSizeMb(), S.ready()]).toEqual(["twoWay", "a\nb", 3, false]);
    expect(K.shell.callsOf("sync_two_way_preview")).toEqual([]);
    expect(await K.profiles.loadSyncProfileIntoDialog("sync-none")).toBe(false);
  });

  it("writes a changed deletion choice into the loaded profile at once", async () => {
    await K.profiles.loadSyncProfileIntoDialog("sync-1-abcdefg");
    K.sync.setSyncDeleteExtra(true);
    expect(stored()[0].deleteExtra).toBe(true);
  });

  it("deletes the loaded profile after the user confirms", async () => {
    await K.profiles.loadSyncProfileIntoDialog("sync-1-abcdefg");
    const deleting = K.profiles.deleteSyncProfileFromDialog();
    await topDialogShows("Delete sync profile: Delete sync profile “Photos”?");
    clickButton("Delete");
    await deleting;
    expect(stored()).toEqual([]);
    expect(K.state.syncDialogState.loadedProfileId()).toBeNull();
  });

  it("runs a profile: its preview, then the apply, without a question", async () => {
    K.shell.on("sync_two_way_preview", () => [{ rel: "a.jpg", action: "left_to_right", isDir: false, size: 3 }]);
    await K.profiles.runSyncProfile("sync-1-abcdefg");
    expect(K.shell.callsOf("sync_two_way_preview")[0]).toMatchObject({ ignorePatterns: ["a", "b"], maxFileSize: 3 * 1048576 });
    expect(K.shell.callsOf("run_job").map((a) => a.items)).toEqual([[{ src: "/src/photos/a.jpg", dst: "/dst/photos/a.jpg", overwrite: true }]]);
    expect(K.state.syncDialogState.target()).toBeNull();
    expect(openDialogs()).toEqual([]);
  });

  it.each([
    ["an empty preview", () => []],
    ["a failed preview", () => { throw "Quelle ist kein Verzeichnis: /src/photos"; }],
  ])("runs nothing after %s", async (_what, answer) => {
    K.shell.on("sync_two_way_preview", answer);
    await K.profiles.runSyncProfile("sync-1-abcdefg");
    expect(K.shell.callsOf("run_job")).toEqual([]);
    expect(K.state.syncDialogState.target()).toBeNull();
  });

  it("leaves the dialog open when a job started while the preview ran", async () => {
    K.shell.on("sync_two_way_preview", () => {
      K.store.setAppStore("job", { id: "job-x", kind: "copy", done: 0, total: 1, filesDone: 0, current: "" });
      return [{ rel: "a.jpg", action: "left_to_right", isDir: false, size: 3 }];
    });
    await K.profiles.runSyncProfile("sync-1-abcdefg");
    expect(K.shell.callsOf("run_job")).toEqual([]);
    expect(K.state.syncDialogState.target()).not.toBeNull();
    expect(K.state.syncDialogState.ready()).toBe(true);
  });
});

describe("resolveSyncProfileDrives", () => {
  const sftp = { protocol: "sftp", host: "h", username: "ann", port: null, path: "/home/ann" };
  const nfs = { host: "nas", path: "/export" };
  const objects = { id: "object-1", name: "Bucket", protocol: "s3" };
  const drive = (path: string, label: string, descriptor: string) => ({ path, homePath: null, label, descriptor });

  interface Case {
    fact: string;
    profile: Partial<SyncProfile>;
    mounts: unknown[][]; // remote_mounts answers in turn, the last repeated
    bookmarks?: unknown[][];
    setup?: () => void;
    want: { src: string; dst: string } | string; // the resolved folders, or the message shown
    calls?: [string, Record<string, unknown>][];
    saved?: Partial<SyncProfile>;
  }

  const cases: Case[] = [
    {
      fact: "a drive that is mounted gives the folders without reconnecting",
      profile: { remotePaths: { src: { descriptor: "sftp://ann@h:22", relativePath: "pics" } } },
      mounts: [[drive("/mnt/h", "h", "sftp://ann@h:22")]],
      want: { src: "/mnt/h/pics", dst: "/dst/photos" },
      calls: [],
    },
    {
      fact: "a remote drive is mounted again with its stored password",
      profile: { src: "/old/pics", remotePaths: { src: { descriptor: "sftp://ann@h:22", relativePath: "pics" } } },
      mounts: [[], [drive("/mnt/h 2", "h 2", "sftp://ann@h:22")]],
      setup: () => {
        K.shell.on("load_remote_password", () => "secret");
        K.shell.on("mount_remote", () => "/mnt/h 2");
      },
      want: { src: "/mnt/h 2/pics", dst: "/dst/photos" },
      calls: [
        ["load_remote_password", { spec: { ...sftp, label: "", domain: "", basePath: "", vendor: "" } }],
        ["mount_remote", { spec: { ...sftp, label: "", domain: "", basePath: "", vendor: "" }, password: "secret", allowInsecure: false }],
      ],
      saved: { src: "/mnt/h 2/pics" },
    },
    {
      fact: "a remote drive without a stored password stays offline",
      profile: { remotePaths: { dst: { descriptor: "sftp://ann@h:22", relativePath: "" } } },
      mounts: [[]],
      setup: () => K.shell.on("load_remote_password", () => null),
      want: "Network drive is offline: The network drive's password is missing from the desktop's keyring.",
    },
    {
      fact: "an NFS drive is mounted from its profile",
      profile: { remotePaths: { dst: { descriptor: "nfs://nas/export", relativePath: "b" } } },
      mounts: [[], [drive("/mnt/nas", "nas", "nfs://nas/export")]],
      setup: () => K.shell.on("mount_nfs", () => "/mnt/nas"),
      want: { src: "/src/photos", dst: "/mnt/nas/b" },
      calls: [["mount_nfs", { spec: { ...nfs, version: "auto", security: "auto", realm: "", transport: "auto", noLocks: false, label: "", allowInsecure: false } }]],
    },
    {
      fact: "an object-storage drive is mounted from its profile",
      profile: { remotePaths: { src: { descriptor: "s3://object-1", relativePath: "" } } },
      mounts: [[], [drive("/mnt/bucket", "Bucket", "s3://object-1")]],
      setup: () => K.shell.on("mount_object_storage", () => "/mnt/bucket"),
      want: { src: "/mnt/bucket", dst: "/dst/photos" },
    },
    {
      fact: "a reference to no saved profile is not found",
      profile: { remotePaths: { src: { descriptor: "smb://x@y:445", relativePath: "" } } },
      mounts: [[]],
      want: "Network drive is offline: The saved network drive was not found.",
    },
    {
      fact: "a drive that does not come back after mounting stays offline",
      profile: { remotePaths: { src: { descriptor: "s3://object-1", relativePath: "" } } },
      mounts: [[]],
      setup: () => K.shell.on("mount_object_storage", () => "/mnt/bucket"),
      want: "Network drive is offline and could not be connected.",
    },
    {
      fact: "a failing mount says why",
      profile: { remotePaths: { src: { descriptor: "s3://object-1", relativePath: "" } } },
      mounts: [[]],
      setup: () =>
        K.shell.on("mount_object_storage", () => {
          throw "err.remote.mountFailed";
        }),
      want: "Network drive is offline: Connection failed.",
    },
    {
      fact: "a bookmark that is not connected is connected through its address",
      profile: { dst: "/gvfs/share/backup", networkPaths: { dst: { url: "smb://nas/share", relativePath: "backup" } } },
      mounts: [[]],
      bookmarks: [
        [{ url: "smb://nas/share", mountPath: "/gvfs/share", connected: false }],
        [{ url: "smb://nas/share", mountPath: "/gvfs/share-2", connected: true }],
      ],
      setup: () => K.shell.on("mount_network_url", () => "/gvfs/share-2"),
      want: { src: "/src/photos", dst: "/gvfs/share-2/backup" },
      calls: [["mount_network_url", { url: "smb://nas/share", allowInsecureLocal: false }]],
    },
    {
      fact: "a folder of a drive mounted as \"Server\" follows it to \"Server 2\" and is saved so",
      profile: { dst: `${volumes}/Server/backup` },
      mounts: [[drive(`${volumes}/Server 2`, "Server 2", "sftp://ann@h:22"), drive(`${volumes}/Other`, "Other", "smb://x@y:445")]],
      want: { src: "/src/photos", dst: `${volumes}/Server 2/backup` },
      saved: { dst: `${volumes}/Server 2/backup`, remotePaths: { dst: { descriptor: "sftp://ann@h:22", relativePath: "backup" } } },
    },
    {
      fact: "a folder of a drive that is not mounted never lands on another, lone drive",
      profile: { dst: `${volumes}/Server/backup` },
      mounts: [[drive(`${volumes}/Archive`, "Archive", "sftp://ann@h:22")]],
      want: "The drive “Server” is not connected. Please reconnect it in the sidebar.",
    },
    {
      fact: "the target side is checked too",
      profile: { src: "/src/photos", dst: `${volumes}/Gone` },
      mounts: [[]],
      want: "The drive “Gone” is not connected. Please reconnect it in the sidebar.",
    },
  ];

  it.each(cases)("$fact", async (c) => {
    await load({ "remote-profiles": [sftp], "nfs-profiles": [nfs], "object-storage-profiles": [objects], "sync-profiles": [profile(c.profile)] });
    let mountsAsked = 0;
    K.shell.on("remote_mounts", () => c.mounts[Math.min(mountsAsked++, c.mounts.length - 1)]);
    if (c.bookmarks) {
      let bookmarksAsked = 0;
      K.shell.on("list_network_bookmarks", () => c.bookmarks![Math.min(bookmarksAsked++, c.bookmarks!.length - 1)]);
    }
    c.setup?.();
    const before = stored()[0];
    const resolved = await K.profiles.resolveSyncProfileDrives(K.stores.syncProfiles()[0]);
    if (typeof c.want === "string") {
      expect(resolved).toBeNull();
      await dialogsShow([`Error: ${c.want}`]);
    } else {
      expect(resolved && { src: resolved.src, dst: resolved.dst }).toEqual(c.want);
      expect(openDialogs()).toEqual([]);
    }
    const mounting = ["load_remote_password", "mount_remote", "mount_nfs", "mount_object_storage", "mount_network_url"];
    if (c.calls) expect(K.shell.calls.filter((call) => mounting.includes(call.name)).map((call) => [call.name, call.args])).toEqual(c.calls);
    if (c.saved) expect(stored()[0]).toEqual({ ...before, ...c.saved });
  });
});
