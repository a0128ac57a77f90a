import { beforeEach, describe, expect, it } from "vitest";
import { FakeShell, loadStoreWithFakeShell, type Store } from "./storeFakeShell";

let shell: FakeShell;
let S: Store;

beforeEach(async () => {
  ({ shell, store: S } = await loadStoreWithFakeShell());
});

const names = (pane: "left" | "right") => S.appStore[pane].entries.map((e) => e.name);

describe("navigateTo: where the pane ends up", () => {
  it.each([
    ["a deleted folder opens its nearest existing ancestor", ["/data"], "/data/gone/deeper", "/data"],
    ["an existing folder opens itself", ["/data", "/data/x"], "/data/x", "/data/x"],
    ["with every ancestor gone the root opens", [], "/gone/deeper", "/"],
  ])("%s", async (_title, folders, target, expected) => {
    for (const f of folders) shell.folder(f, ["file.txt"]);
    await S.navigateTo("left", target);
    expect(S.appStore.left.cwd).toBe(expected);
    expect(shell.callsOf("list_dir").map((a) => a.path)).toEqual([expected]);
  });

  it("opens the home folder when not even the root exists", async () => {
    shell.folders.delete("/");
    shell.folder("/home/u", ["notes.md"]);
    await S.navigateTo("left", "/gone/deeper");
    expect(S.appStore.left.cwd).toBe("/home/u");
    expect(names("left")).toEqual(["notes.md"]);
  });

  it("keeps the given path when the existence test fails", async () => {
    shell.on("path_exists", () => {
      throw "bridge down";
    });
    await S.navigateTo("left", "/home/u");
    expect(S.appStore.left.cwd).toBe("/home/u");
  });

  it("never tests a network path for existence", async () => {
    shell.folder("/Volumes/net/share", ["a"]);
    await S.navigateTo("left", "/Volumes/net/share");
    expect(shell.callsOf("path_exists")).toEqual([]);
    expect(S.appStore.left.isNetwork).toBe(true);
  });

  it("sorts and filters the listing by the pane's settings and resets cursor and selection", async () => {
    shell.folder("/d", ["b10.txt", "B2.txt", "sub/", "a.txt"]);
    S.setAppStore("left", { filter: "b", cursor: 3, selected: new Set(["/x"]), anchor: 2 });
    await S.navigateTo("left", "/d");
    expect(S.appStore.left.entriesRaw.map((e) => e.name)).toEqual(["sub", "a.txt", "B2.txt", "b10.txt"]);
    expect(names("left")).toEqual(["sub", "B2.txt", "b10.txt"]);
    expect(S.appStore.left).toMatchObject({ cursor: 0, anchor: null, loading: false, error: null });
    expect(S.appStore.left.selected.size).toBe(0);
  });
});

describe("navigateTo: overlapping navigations", () => {
  it.each([
    ["the first listing answers last", ["/a", "/b"]],
    ["the first listing answers first", ["/b", "/a"]],
  ] as const)("the pane ends on the second folder when %s", async (_title, releaseOrder) => {
    shell.folder("/a", ["from-a"]);
    shell.folder("/b", ["from-b"]);
    const gates = {
      "/a": shell.hold("list_dir", (args) => args.path === "/a"),
      "/b": shell.hold("list_dir", (args) => args.path === "/b"),
    };
    const first = S.navigateTo("left", "/a");
    await gates["/a"].reached();
    const second = S.navigateTo("left", "/b");
    await gates["/b"].reached();
    for (const p of releaseOrder) gates[p].release();
    await Promise.all([first, second]);
    expect(S.appStore.left.cwd).toBe("/b");
    expect(names("left")).toEqual(["from-b"]);
    expect(S.appStore.left.history).toEqual(["/b"]);
    expect(shell.callsOf("watch_path")).toEqual([{ paneId: "left", path: "/b" }]);
    expect(S.appStore.left.loading).toBe(false);
  });

  it("lists again when a deletion report arrives during the listing", async () => {
    shell.folder("/Volumes/net/s", ["a", "b"]);
    const gate = shell.hold("list_dir");
    const done = S.navigateTo("left", "/Volumes/net/s");
    await gate.reached();
    S.applyDeletedPaths(["/Volumes/net/s/a"]);
    gate.stop();
    gate.release();
    await done;
    expect(shell.callsOf("list_dir")).toHaveLength(2);
    expect(names("left")).toEqual(["b"]);
  });
});

describe("navigateTo: failed listings", () => {
  it("opens the home folder when a network listing fails", async () => {
    shell.folder("/home/u", ["h.txt"]);
    await S.navigateTo("left", "/Volumes/net/gone");
    expect(S.appStore.left.cwd).toBe("/home/u");
    expect(names("left")).toEqual(["h.txt"]);
    expect(S.appStore.left.error).toBeNull();
    expect(S.appStore.left.history).toEqual(["/home/u"]);
  });

  it("keeps the old listing and shows the error when a local listing fails", async () => {
    shell.folder("/d", ["keep.txt"]);
    await S.navigateTo("left", "/d");
    shell.folder("/locked", []);
    shell.on("list_dir", (args) => {
      throw `${args.path}: Permission denied (os error 13)`;
    });
    await S.navigateTo("left", "/locked");
    expect(S.appStore.left).toMatchObject({ cwd: "/d", loading: false, skipped: 0 });
    expect(S.appStore.left.error).toBe("/locked: Permission denied (os error 13)");
    expect(names("left")).toEqual(["keep.txt"]);
    expect(S.appStore.left.history).toEqual(["/d"]);
    expect(shell.callsOf("watch_path").map((a) => a.path)).toEqual(["/d"]);
  });

  it("resolves and keeps the old listing when the listing answer has the wrong shape", async () => {
    shell.folder("/d", ["keep.txt"]);
    await S.navigateTo("left", "/d");
    shell.folder("/odd");
    shell.on("list_dir", () => null);
    await expect(S.navigateTo("left", "/odd")).resolves.toBeUndefined();
    expect(S.appStore.left).toMatchObject({ cwd: "/d", loading: false });
    expect(S.appStore.left.error).toEqual(expect.any(String));
    expect(names("left")).toEqual(["keep.txt"]);
  });

  it("shows a drive's folder empty with the error when a root was given", async () => {
    await S.navigateTo("left", "/Volumes/net/drive", { navigationRoot: "/Volumes/net/drive" });
    expect(S.appStore.left).toMatchObject({ cwd: "/Volumes/net/drive", navigationRoot: "/Volumes/net/drive", loading: false });
    expect(S.appStore.left.entries).toEqual([]);
    expect(S.appStore.left.error).toContain("No such file or directory");
    expect(S.appStore.left.history).toEqual([]);
    expect(shell.callsOf("watch_path")).toEqual([]);
  });

  it("keeps the old listing when the failed network folder is the home folder", async () => {
    shell.home = "/Volumes/net/home";
    await S.navigateTo("left", "/Volumes/net/home");
    expect(shell.callsOf("list_dir")).toHaveLength(1);
    expect(S.appStore.left.error).toContain("/Volumes/net/home");
  });
});

describe("history", () => {
  it("adds no entry for the folder already at the position, and drops the oldest past 100", async () => {
    for (let i = 0; i <= 100; i++) shell.folder(`/f${i}`);
    await S.navigateTo("left", "/f0");
    await S.navigateTo("left", "/f0");
    expect(S.appStore.left.history).toEqual(["/f0"]);
    for (let i = 1; i <= 100; i++) await S.navigateTo("left", `/f${i}`);
    expect(S.appStore.left.history).toHaveLength(100);
    expect(S.appStore.left.history[0]).toBe("/f1");
    expect(S.appStore.left.historyIndex).toBe(99);
  });

  it("goBack at the first entry does nothing", async () => {
    shell.folder("/a");
    await S.navigateTo("left", "/a");
    const before = shell.calls.length;
    await S.goBack("left");
    expect(shell.calls.length).toBe(before);
    expect(S.appStore.left.historyIndex).toBe(0);
  });

  it("a navigation after going back drops the entries ahead", async () => {
    for (const f of ["/a", "/b", "/c", "/d"]) shell.folder(f);
    for (const f of ["/a", "/b", "/c"]) await S.navigateTo("left", f);
    await S.goBack("left");
    await S.goBack("left");
    expect(S.appStore.left).toMatchObject({ cwd: "/a", historyIndex: 0 });
    expect(S.appStore.left.history).toEqual(["/a", "/b", "/c"]);
    await S.navigateTo("left", "/d");
    expect(S.appStore.left.history).toEqual(["/a", "/d"]);
    expect(S.appStore.left.historyIndex).toBe(1);
  });

  it("reloading leaves the history alone", async () => {
    shell.folder("/a");
    await S.navigateTo("left", "/a");
    await S.reloadPane("left");
    expect(S.appStore.left.history).toEqual(["/a"]);
  });
});

describe("paths and roots", () => {
  it.each([
    ["/", "/"],
    ["/a/b///", "/a/b"],
    ["/System/Volumes/Data/Users/u", "/Users/u"],
    ["/System/Volumes/Data/Users/u/", "/Users/u"],
    ["/System/Volumes/Data", "/System/Volumes/Data"],
    ["", ""],
  ])("canonicalPath(%j) = %j", (input, expected) => {
    expect(S.canonicalPath(input)).toBe(expected);
  });

  it.each([
    ["", undefined, false],
    ["/", undefined, false],
    ["/a", undefined, true],
    ["/Volumes/drive/", "/Volumes/drive", false],
    ["/System/Volumes/Data/Volumes/drive", "/Volumes/drive", false],
    ["/Volumes/drive/x", "/Volumes/drive", true],
  ])("canGoUp with cwd %j and root %j: %s", (cwd, root, expected) => {
    S.setAppStore("left", { cwd, navigationRoot: root });
    expect(S.canGoUp("left")).toBe(expected);
  });

  it("keeps the pane's root inside it, asks for a new one outside", async () => {
    shell.folder("/Volumes/drive", ["x/"]);
    shell.folder("/other");
    shell.on("navigation_root", (args) => (String(args.path).startsWith("/Volumes/drive") ? "/Volumes/drive" : null));
    await S.navigateTo("left", "/Volumes/drive/x");
    expect(S.appStore.left.navigationRoot).toBe("/Volumes/drive");
    await S.navigateTo("left", "/Volumes/drive");
    expect(shell.callsOf("navigation_root")).toHaveLength(1);
    await S.navigateTo("left", "/other");
    expect(S.appStore.left.navigationRoot).toBeUndefined();
  });

  it("leavePath moves panes inside the path up to an existing folder", async () => {
    shell.folder("/Volumes/usb/docs");
    shell.folder("/Volumes");
    shell.folder("/elsewhere");
    await S.navigateTo("left", "/Volumes/usb/docs");
    await S.navigateTo("right", "/elsewhere");
    shell.folders.delete("/Volumes/usb/docs");
    shell.folders.delete("/Volumes/usb");
    await S.leavePath("/Volumes/usb");
    expect(S.appStore.left.cwd).toBe("/Volumes");
    expect(S.appStore.right.cwd).toBe("/elsewhere");
    expect(shell.callsOf("unwatch_pane")).toEqual([{ paneId: "left" }]);
    expect(S.appStore.left.history).toEqual(["/Volumes/usb/docs"]);
  });
});

describe("a new listing of the folder the pane shows", () => {
  const selectedNames = () => [...S.appStore.left.selected].map((p) => p.slice(p.lastIndexOf("/") + 1)).sort();
  const cursorName = () => S.appStore.left.entries[S.appStore.left.cursor]?.name;

  beforeEach(async () => {
    shell.folder("/d", ["a", "c", "e", "g"]);
    shell.folder("/other", ["x"]);
    await S.navigateTo("left", "/d");
    S.selectOnly("left", 0);
    S.toggleSelect("left", 2);
    S.toggleSelect("left", 1);
  });

  it("keeps the selection and the cursor by name when a file appears", async () => {
    shell.folder("/d", ["a", "b", "c", "e", "g"]);
    await S.reloadPane("left");
    expect(selectedNames()).toEqual(["a", "c", "e"]);
    expect([cursorName(), S.appStore.left.anchor]).toEqual(["c", 2]);
  });

  it("puts the cursor on the row that took the index of a file deleted elsewhere", async () => {
    shell.folder("/d", ["a", "e", "g"]);
    await S.reloadPane("left");
    expect(selectedNames()).toEqual(["a", "e"]);
    expect([cursorName(), S.appStore.left.anchor]).toEqual(["e", null]);
  });

  it("keeps the cursor on the last row when the rows after it are gone", async () => {
    S.selectOnly("left", 3);
    shell.folder("/d", ["a"]);
    await S.navigateTo("left", "/d/");
    expect([cursorName(), selectedNames()]).toEqual(["a", []]);
  });

  it("starts at the top of another folder", async () => {
    await S.navigateTo("left", "/other");
    await S.navigateTo("left", "/d");
    expect([S.appStore.left.cursor, S.appStore.left.anchor, selectedNames()]).toEqual([0, null, []]);
  });
});

it("reloading a pane that has not listed its first folder yet does nothing", async () => {
  await S.reloadPane("left");
  expect(shell.callsOf("list_dir")).toEqual([]);
  expect(S.appStore.left.cwd).toBe("");
});
