// The sidebar's network section in jsdom: its rows and what each shows, the flows of every row
// kind and button, the busy mark with its exceptions, and editDriveConnection.
import { describe, expect, it, vi } from "vitest";
import { createSidebarKit, useSidebarTestTimers, deviceCommands, type SidebarKit } from "../browse/sidebarTestKit";
import { recordOpeners } from "./openerSpies";

const object = { id: "object-1", name: "Bucket", protocol: "s3", endpoint: "https://s3.example" };
const remote = { protocol: "sftp", host: "files.example", username: "ann", port: null, label: "Files" };
const ftp = { protocol: "ftp", host: "old.example", username: "bob", port: 2121, label: "" };
const nfs = { host: "nas", path: "/export" };
const bookmark = { name: "office", url: "smb://office/share", mountPath: "/media/u/office" };

const drives: Record<string, { path: string; label: string; descriptor: string; homePath?: string }> = {
  object: { path: "/mnt/bucket", label: "Bucket", descriptor: "s3://object-1", homePath: "/mnt/bucket/home" },
  remote: { path: "/mnt/files", label: "Files", descriptor: "sftp://ann@files.example:22" },
  ftp: { path: "/mnt/old", label: "old", descriptor: "ftp://bob@old.example:2121" },
  nfs: { path: "/mnt/nas", label: "nas", descriptor: "nfs://nas/export" },
  own: { path: "/mnt/own", label: "own", descriptor: "webdav://ann@dav.example:443" },
};
const shares = [{ name: "share", path: "/media/u/share", kind: "network" }];

let kit: SidebarKit;
/** What is mounted: drive names of `drives`, and "bookmark" for the bookmark's share. */
let mounted: Set<string>;
let opened: [string, unknown][];
let shown: { title: string; message: string; buttons: string[] }[];

async function startSection(initially: string[]) {
  kit = await createSidebarKit({
    stored: {
      "tandemix:object-storage-profiles:v1": [object],
      "tandemix:remote-profiles:v1": [remote, ftp],
      "tandemix:nfs-profiles:v1": [nfs],
    },
  });
  mounted = new Set(initially);
  opened = [];
  shown = [];
  await recordOpeners(opened);
  const { shell } = kit;
  for (const path of ["/mnt", "/media/u", "/mnt/bucket", "/mnt/bucket/home", "/mnt/files", "/mnt/old", "/mnt/nas", "/mnt/own", "/media/u/office", "/media/u/share"]) {
    shell.folder(path, []);
  }
  shell.on("remote_mounts", () => Object.entries(drives).filter(([name]) => mounted.has(name)).map(([, d]) => d));
  shell.on("list_network_bookmarks", () => [{ ...bookmark, connected: mounted.has("bookmark") }]);
  shell.on("list_volumes", () => [
    ...shares,
    ...Object.entries(drives)
      .filter(([name]) => mounted.has(name))
      .map(([, d]) => ({ name: d.label, path: d.path, kind: "remote" })),
  ]);
  const mounts: Record<string, string> = {
    mount_object_storage: "object",
    mount_remote: "remote",
    mount_nfs: "nfs",
    mount_network_url: "bookmark",
  };
  for (const [command, name] of Object.entries(mounts)) {
    shell.on(command, (args) => {
      const which = command === "mount_remote" && (args.spec as { host: string }).host === "old.example" ? "ftp" : name;
      mounted.add(which);
      return which === "bookmark" ? bookmark.mountPath : drives[which].path;
    });
  }
  shell.on("load_remote_password", () => "secret");
  shell.on("unmount_remote", (args) => forget(args.path as string));
  shell.on("eject_volume", (args) => forget(args.path as string));
  shell.on("forget_object_storage_secret", () => null);
  shell.on("remove_network_bookmark", () => null);
  shell.on("remember_network_volume", () => null);
  await kit.mount();
}

function forget(path: string) {
  for (const [name, d] of Object.entries(drives)) if (d.path === path) mounted.delete(name);
  if (path === bookmark.mountPath) mounted.delete("bookmark");
  return null;
}

const networkRows = () => kit.section("Network");
const row = (label: string) => {
  const found = networkRows().find((r) => r.querySelector(".sb-label")?.textContent === label);
  if (!found) throw new Error(`no network row ${label} in ${kit.labels(networkRows()).join(", ")}`);
  return found;
};
const deviceCalls = (from: number) =>
  kit.shell.calls.slice(from).filter((c) => (deviceCommands as readonly string[]).includes(c.name));

/** Clicks the row or one of its buttons, then answers every dialog with its first button. */
async function act(label: string, action: string) {
  const target = action === "click" ? row(label) : row(label).querySelector<HTMLButtonElement>(`[data-action='${action}']`);
  if (!target) throw new Error(`no ${action} on ${label}`);
  target.click();
  for (let i = 0; i < 5; i++) {
    await kit.settle();
    const dialog = kit.dialog();
    if (!dialog) break;
    shown.push(dialog);
    await kit.answer(dialog.buttons[0]);
  }
}

useSidebarTestTimers(() => kit);

describe("rows", () => {
  const view = () =>
    networkRows().map((r) => [
      r.querySelector(".sb-icon")!.textContent,
      r.querySelector(".sb-label")!.textContent,
      r.title,
      [...r.querySelectorAll(".sb-eject")].map((b) => b.textContent + (b.classList.contains("sb-remove") ? "!" : "")).join(""),
      r.classList.contains("disconnected"),
    ]);

  it("stand in the section's order and show what is mounted", async () => {
    await startSection(["object", "nfs", "own", "bookmark"]);
    expect(view()).toEqual([
      ["\u{1F310}", "Bucket", "/mnt/bucket/home", "⚙↻⏏×!", false],
      ["\u{1F50C}", "Files", "files.example \u2014 Click to connect", "⚙×!", true],
      ["\u{1F50C}", "old.example", "old.example \u2014 Click to connect", "⚙×!", true],
      ["\u{1F310}", "nas", "/mnt/nas", "⚙↻⏏×!", false],
      ["\u{1F310}", "office", "/media/u/office", "⚙↻⏏×!", false],
      ["\u{1F310}", "share", "/media/u/share", "⏏", false],
      ["\u{1F310}", "own", "/mnt/own", "⚙↻⏏×!", false],
    ]);
    const titles = [...row("Bucket").querySelectorAll<HTMLElement>(".sb-eject")].map((b) => b.title);
    expect(titles).toEqual(["Edit object storage profile", "Reconnect", "Unmount (keep bookmark)", "Remove completely"]);
    expect([...row("share").querySelectorAll<HTMLElement>(".sb-eject")].map((b) => b.title)).toEqual(["Unmount (keep bookmark)"]);
  });

  it("show what is not mounted", async () => {
    await startSection(["remote"]);
    expect(view().slice(0, 5)).toEqual([
      ["\u2601", "Bucket", "S3 \u2014 https://s3.example", "⚙×!", true],
      ["\u{1F310}", "Files", "/mnt/files", "⚙↻⏏×!", false],
      ["\u{1F50C}", "old.example", "old.example \u2014 Click to connect", "⚙×!", true],
      ["\u{1F50C}", "nas", "nas/export \u2014 Click to connect", "⚙×!", true],
      ["\u{1F50C}", "office", "smb://office/share \u2014 Click to connect", "⚙×!", true],
    ]);
  });

  it("mark the row of the active pane's folder: inside an object store's home, at a bookmark or volume", async () => {
    await startSection(["object", "bookmark"]);
    const active = () => networkRows().filter((r) => r.classList.contains("active")).map((r) => r.querySelector(".sb-label")!.textContent);
    await kit.store.navigateTo("left", "/mnt/bucket/home");
    await kit.settle();
    expect(active()).toEqual(["Bucket"]);
    await kit.store.navigateTo("left", "/media/u/office");
    await kit.settle();
    expect(active()).toEqual(["office"]);
    await kit.store.navigateTo("left", "/media/u/share");
    await kit.settle();
    expect(active()).toEqual(["share"]);
  });
});

describe("flows", () => {
  interface FlowCase {
    fact: string;
    mounted: string[];
    label: string;
    action: string;
    failing?: string;
    noPassword?: boolean;
    calls: string[];
    /** The left pane's folder afterwards and its navigation root (undefined: none set by the flow). */
    at?: [string, string | null | undefined];
    dialogs?: string[];
    opened?: [string, unknown][];
  }
  const refresh = ["list_volumes", "list_network_bookmarks", "remote_mounts"];
  // notifyMountsChanged: the sidebar's mounts effect reads the devices beside the flow's own reading.
  const notified = refresh.flatMap((name) => [name, name]);
  const asProfile = (p: Record<string, unknown>) => expect.objectContaining(p);

  const cases: FlowCase[] = [
    { fact: "object: a mounted store opens at its home", mounted: ["object"], label: "Bucket", action: "click", calls: [], at: ["/mnt/bucket/home", "/mnt/bucket/home"] },
    { fact: "object: a store is mounted, then opened at its home", mounted: [], label: "Bucket", action: "click", calls: ["mount_object_storage", ...refresh], at: ["/mnt/bucket/home", "/mnt/bucket/home"] },
    { fact: "object: a failed mount is a notice", mounted: [], label: "Bucket", action: "click", failing: "mount_object_storage", calls: ["mount_object_storage"], dialogs: ["Mount failed: mount_object_storage refused [OK, Close]"] },
    { fact: "object: ⚙ opens its dialog", mounted: [], label: "Bucket", action: "settings", calls: [], opened: [["openObjectStorageDialog", asProfile(object)]] },
    { fact: "object: ↻ ejects, reads the devices and mounts again", mounted: ["object"], label: "Bucket", action: "reconnect", calls: ["eject_volume", ...refresh, "mount_object_storage", ...refresh], at: ["/mnt/bucket/home", "/mnt/bucket/home"] },
    { fact: "object: ↻ whose eject failed opens the store still mounted", mounted: ["object"], label: "Bucket", action: "reconnect", failing: "eject_volume", calls: ["eject_volume", ...refresh], at: ["/mnt/bucket/home", "/mnt/bucket/home"] },
    { fact: "object: ⏏ asks, then ejects", mounted: ["object"], label: "Bucket", action: "unmount", calls: ["eject_volume", ...refresh], dialogs: ["Unmount (keep bookmark): Unmount \u201CBucket\u201D? The bookmark remains visible and can be connected again with one click. [Unmount (keep bookmark), Cancel]"] },
    { fact: "object: × asks, ejects, forgets the secret and the profile", mounted: ["object"], label: "Bucket", action: "remove", calls: ["eject_volume", "forget_object_storage_secret", ...refresh], dialogs: ["Remove object storage profile completely: Really remove \u201CBucket\u201D including its secret in the keyring? [Remove completely, Cancel]"] },
    { fact: "object: × of a store not mounted only forgets", mounted: [], label: "Bucket", action: "remove", calls: ["forget_object_storage_secret", ...refresh], dialogs: ["Remove object storage profile completely: Really remove \u201CBucket\u201D including its secret in the keyring? [Remove completely, Cancel]"] },
    { fact: "object: a failed removal is a notice", mounted: [], label: "Bucket", action: "remove", failing: "forget_object_storage_secret", calls: ["forget_object_storage_secret"], dialogs: ["Remove object storage profile completely: Really remove \u201CBucket\u201D including its secret in the keyring? [Remove completely, Cancel]", "Eject failed: forget_object_storage_secret refused [OK, Close]"] },

    { fact: "remote: a mounted drive opens as its own root", mounted: ["remote"], label: "Files", action: "click", calls: [], at: ["/mnt/files", "/mnt/files"] },
    { fact: "remote: connects with the stored password, not insecure", mounted: [], label: "Files", action: "click", calls: ["load_remote_password", "mount_remote", ...notified], at: ["/mnt/files", "/mnt/files"] },
    { fact: "remote: an FTP profile is connected insecure", mounted: [], label: "old.example", action: "click", calls: ["load_remote_password", "mount_remote", ...notified], at: ["/mnt/old", "/mnt/old"] },
    { fact: "remote: without a password its dialog opens instead", mounted: [], label: "Files", action: "click", noPassword: true, calls: ["load_remote_password"], opened: [["openRemoteDialog", asProfile({ ...remote, port: "" })]] },
    { fact: "remote: a failed mount opens its dialog and the error", mounted: [], label: "Files", action: "click", failing: "mount_remote", calls: ["load_remote_password", "mount_remote"], opened: [["openRemoteDialog", asProfile({ host: "files.example", port: "" })]], dialogs: ["Error: mount_remote refused [OK]"] },
    { fact: "remote: ⚙ opens its dialog with the port as text", mounted: [], label: "old.example", action: "settings", calls: [], opened: [["openRemoteDialog", asProfile({ ...ftp, port: "2121" })]] },
    { fact: "remote: ↻ unmounts and connects again", mounted: ["remote"], label: "Files", action: "reconnect", calls: ["unmount_remote", ...notified, "load_remote_password", "mount_remote", ...notified], at: ["/mnt/files", "/mnt/files"] },
    { fact: "remote: a failed unmount ends ↻ quietly", mounted: ["remote"], label: "Files", action: "reconnect", failing: "unmount_remote", calls: ["unmount_remote"] },
    { fact: "remote: ⏏ asks and ejects without remembering", mounted: ["remote"], label: "Files", action: "unmount", calls: ["eject_volume", ...refresh], dialogs: ["Unmount (keep bookmark): Unmount \u201CFiles\u201D? The bookmark remains visible and can be connected again with one click. [Unmount (keep bookmark), Cancel]"] },
    { fact: "remote: × ejects and forgets the profile without asking", mounted: ["remote"], label: "Files", action: "remove", calls: ["eject_volume", ...refresh] },
    { fact: "remote: a failed × keeps the profile quietly", mounted: ["remote"], label: "Files", action: "remove", failing: "eject_volume", calls: ["eject_volume"] },

    { fact: "nfs: a mounted export opens without a root of its own", mounted: ["nfs"], label: "nas", action: "click", calls: [], at: ["/mnt/nas", null] },
    { fact: "nfs: mounts and opens the answered folder", mounted: [], label: "nas", action: "click", calls: ["mount_nfs", ...notified], at: ["/mnt/nas", null] },
    { fact: "nfs: a failed mount opens its dialog and the error", mounted: [], label: "nas", action: "click", failing: "mount_nfs", calls: ["mount_nfs"], opened: [["openNfsDialog", asProfile({ host: "nas", path: "/export", id: "nfs://nas/export" })]], dialogs: ["Error: mount_nfs refused [OK]"] },
    { fact: "nfs: ↻ unmounts and mounts again", mounted: ["nfs"], label: "nas", action: "reconnect", calls: ["unmount_remote", ...notified, "mount_nfs", ...notified], at: ["/mnt/nas", null] },
    { fact: "nfs: × ejects and forgets the profile", mounted: ["nfs"], label: "nas", action: "remove", calls: ["eject_volume", ...refresh] },

    { fact: "bookmark: a connected share opens", mounted: ["bookmark"], label: "office", action: "click", calls: [], at: ["/media/u/office", null] },
    { fact: "bookmark: a share is mounted and opened", mounted: [], label: "office", action: "click", calls: ["mount_network_url", ...refresh], at: ["/media/u/office", null] },
    { fact: "bookmark: a failed mount is a notice", mounted: [], label: "office", action: "click", failing: "mount_network_url", calls: ["mount_network_url"], dialogs: ["Mount failed: mount_network_url refused [OK, Close]"] },
    { fact: "bookmark: ⚙ opens the protocol chooser with its address", mounted: [], label: "office", action: "settings", calls: [], opened: [["openNetworkProtocolChooser", "smb://office/share"]] },
    { fact: "bookmark: ↻ of a share already gone still mounts it", mounted: ["bookmark"], label: "office", action: "reconnect", failing: "eject_volume", calls: ["eject_volume", "mount_network_url", ...refresh], at: ["/media/u/office", null] },
    { fact: "bookmark: ⏏ asks and ejects", mounted: ["bookmark"], label: "office", action: "unmount", calls: ["eject_volume", ...refresh], dialogs: ["Unmount (keep bookmark): Unmount \u201Coffice\u201D? The bookmark remains visible and can be connected again with one click. [Unmount (keep bookmark), Cancel]"] },
    { fact: "bookmark: × asks, ejects and removes it", mounted: ["bookmark"], label: "office", action: "remove", calls: ["eject_volume", "remove_network_bookmark", ...refresh], dialogs: ["Remove network drive completely: Unmount \u201Coffice\u201D and remove its saved Tandemix bookmark? Credentials in the desktop's keyring will be kept. [Remove completely, Cancel]"] },

    { fact: "volume: a click opens it", mounted: [], label: "share", action: "click", calls: [], at: ["/media/u/share", null] },
    { fact: "volume: ⏏ of a share keeps it as a bookmark first", mounted: [], label: "share", action: "unmount", calls: ["remember_network_volume", "eject_volume", ...refresh], dialogs: ["Unmount (keep bookmark): Unmount \u201Cshare\u201D? The bookmark remains visible and can be connected again with one click. [Unmount (keep bookmark), Cancel]"] },
    { fact: "volume: ⚙ of an own drive opens the dialog its descriptor names", mounted: ["own"], label: "own", action: "settings", calls: [], opened: [["openRemoteDialog", { protocol: "webdav", username: "ann", host: "dav.example", port: "443", label: "own" }]] },
    { fact: "volume: × of an own drive unmounts it", mounted: ["own"], label: "own", action: "remove", calls: ["eject_volume", ...refresh], dialogs: ["Unmount (keep bookmark): Unmount \u201Cown\u201D? The bookmark remains visible and can be connected again with one click. [Unmount (keep bookmark), Cancel]"] },
  ];

  it.each(cases.map((c) => [c.fact, c] as const))("%s", async (_, c) => {
    await startSection(c.mounted);
    if (c.failing) {
      kit.shell.on(c.failing, () => {
        throw `${c.failing} refused`;
      });
    }
    if (c.noPassword) kit.shell.on("load_remote_password", () => null);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const from = kit.shell.calls.length;
    await act(c.label, c.action);
    expect(deviceCalls(from).map((call) => call.name)).toEqual(c.calls);
    expect(shown.map((d) => `${d.title}: ${d.message} [${d.buttons.join(", ")}]`)).toEqual(c.dialogs ?? []);
    expect(opened).toEqual(c.opened ?? []);
    if (c.at) {
      expect(kit.store.appStore.left.cwd).toBe(c.at[0]);
      if (c.at[1] !== null) expect(kit.store.appStore.left.navigationRoot).toBe(c.at[1]);
    }
    expect(kit.sidebar().querySelector(".sb-spin")).toBeNull();
  });

  it("connects only an FTP profile insecurely and keeps the password out of everything shown or logged", async () => {
    const logged = ["error", "warn", "log", "info"].map((level) => vi.spyOn(console, level as "error"));
    await startSection([]);
    await act("old.example", "click");
    await act("Files", "click");
    const calls = kit.shell.callsOf("mount_remote");
    expect(calls.map((a) => [(a.spec as { host: string }).host, a.password, a.allowInsecure])).toEqual([
      ["old.example", "secret", true],
      ["files.example", "secret", false],
    ]);
    for (const spy of logged) expect(JSON.stringify(spy.mock.calls)).not.toContain("secret");
    expect(document.body.innerHTML).not.toContain("secret");
    expect(JSON.stringify(localStorage)).not.toContain("secret");
  });

  it("removes the profiles the removal flows name from their stores", async () => {
    await startSection(["remote"]);
    await act("Files", "remove");
    await act("nas", "remove");
    await act("Bucket", "remove");
    expect(kit.profiles.remoteProfiles().map((p) => p.host)).toEqual(["old.example"]);
    expect(kit.profiles.nfsProfiles()).toEqual([]);
    expect(kit.profiles.objectStorageProfiles()).toEqual([]);
    expect(kit.labels(networkRows())).toEqual(["old.example", "office", "share"]);
  });
});

describe("the busy mark", () => {
  it("lets one flow run: other profile rows, reconnects and object and bookmark ⏏ × wait; the exceptions act", async () => {
    await startSection(["remote", "nfs", "bookmark"]);
    const held = kit.shell.hold("mount_object_storage");
    row("Bucket").click();
    await held.reached();
    await kit.settle();
    expect(row("Bucket").querySelector(".sb-spin")!.textContent).toBe("\u2026");
    expect([...row("Bucket").querySelectorAll(".sb-eject")].map((b) => b.textContent)).toEqual(["⚙"]);

    const from = kit.shell.calls.length;
    for (const [label, action] of [
      ["Files", "click"],
      ["nas", "click"],
      ["old.example", "click"],
      ["Files", "reconnect"],
      ["office", "reconnect"],
      ["office", "unmount"],
      ["office", "remove"],
    ]) {
      await act(label, action);
    }
    expect([deviceCalls(from), shown]).toEqual([[], []]);

    // Still free: a connected bookmark and another volume open, a remote ⏏ asks.
    await act("office", "click");
    expect(kit.store.appStore.left.cwd).toBe("/media/u/office");
    await act("share", "click");
    expect(kit.store.appStore.left.cwd).toBe("/media/u/share");
    await act("Files", "unmount");
    expect(deviceCalls(from).map((c) => c.name)).toEqual(["eject_volume", "list_volumes", "list_network_bookmarks", "remote_mounts"]);

    held.releaseAll();
    await kit.settle();
    expect(kit.sidebar().querySelector(".sb-spin")).toBeNull();
    expect(kit.store.appStore.left.cwd).toBe("/mnt/bucket/home");
  });
});

describe("editDriveConnection", () => {
  const cases: [string, Record<string, unknown>, [string, unknown][]][] = [
    ["a stored remote profile's drive opens its dialog", { descriptor: "sftp://ann@files.example:22" }, [["openRemoteDialog", expect.objectContaining({ host: "files.example", port: "" })]]],
    ["a stored NFS profile's drive opens the NFS dialog", { descriptor: "nfs://nas/export" }, [["openNfsDialog", expect.objectContaining({ host: "nas", path: "/export" })]]],
    ["an NFS descriptor opens the NFS dialog with host, path and label", { descriptor: "nfs://filer/vol/a" }, [["openNfsDialog", { host: "filer", path: "/vol/a", label: "own" }]]],
    ["a remote descriptor opens the remote dialog", { descriptor: "ftps://eve@host.example:990" }, [["openRemoteDialog", { protocol: "ftpsImplicit", username: "eve", host: "host.example", port: "990", label: "own" }]]],
    ["any other descriptor opens nothing", { descriptor: "rclone:unknown" }, []],
  ];

  it.each(cases)("%s", async (_, drive, expected) => {
    await startSection([]);
    const { createNetworkFlows } = await import("./networkFlows");
    const { createSidebarModel } = await import("../browse/sidebarModel");
    const model = createSidebarModel();
    createNetworkFlows(model).editDriveConnection({ path: "/mnt/own", label: "own", descriptor: "", ...drive } as never);
    expect(opened).toEqual(expected);
    model.discard();
  });
});
