import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { entry, FakeShell, loadStoreWithFakeShell, type Store } from "./storeFakeShell";

let shell: FakeShell;
let S: Store;

beforeEach(async () => {
  ({ shell, store: S } = await loadStoreWithFakeShell());
});
afterEach(() => {
  vi.useRealTimers();
});

const names = (pane: "left" | "right" = "left") => S.appStore[pane].entries.map((e) => e.name);

describe("sortBy and setFilter", () => {
  beforeEach(async () => {
    shell.folders.set("/d", [
      entry("/d/big", { size: 30 }),
      entry("/d/Tool.app", { isDir: true, ext: "app" }),
      entry("/d/small", { size: 10 }),
      entry("/d/sub", { isDir: true }),
      entry("/d/mid", { size: 20 }),
    ]);
    await S.navigateTo("left", "/d");
  });

  it("size twice sorts descending, three times ascending; folders, bundles, files both ways", () => {
    S.toggleSelect("left", 2);
    S.setAppStore("left", "cursor", 3);
    const steps: [string, string[]][] = [
      ["asc", ["sub", "Tool.app", "small", "mid", "big"]],
      ["desc", ["sub", "Tool.app", "big", "mid", "small"]],
      ["asc", ["sub", "Tool.app", "small", "mid", "big"]],
    ];
    for (const [dir, order] of steps) {
      S.sortBy("left", "size");
      expect(S.appStore.left.sortDir).toBe(dir);
      expect(names()).toEqual(order);
      expect(S.appStore.left.cursor).toBe(0);
    }
    expect(S.appStore.left.anchor).toBe(2);
    expect([...S.appStore.left.selected]).toEqual(["/d/big"]);
  });

  it("another key starts ascending", () => {
    S.sortBy("left", "name");
    expect(S.appStore.left.sortDir).toBe("desc");
    S.sortBy("left", "mtime");
    expect(S.appStore.left).toMatchObject({ sortKey: "mtime", sortDir: "asc" });
  });

  it("setFilter shows matching names and keeps only shown paths selected", () => {
    S.toggleSelect("left", 2); // big
    S.toggleSelect("left", 4); // small
    S.setFilter("left", "I");
    expect(names()).toEqual(["big", "mid"]);
    expect([...S.appStore.left.selected]).toEqual(["/d/big"]);
    expect(S.appStore.left).toMatchObject({ cursor: 0, anchor: null, filter: "I" });
    S.setFilter("left", "");
    expect(names()).toHaveLength(5);
  });
});

describe("compareStatus", () => {
  it.each([
    ["equal size, 1 s apart", entry("/l/f", { size: 7, mtime: 1000 }), entry("/r/f", { size: 7, mtime: 1001 }), "same"],
    ["equal size, 2 s apart", entry("/l/f", { size: 7, mtime: 1002 }), entry("/r/f", { size: 7, mtime: 1000 }), "diff"],
    ["other size, same time", entry("/l/f", { size: 7, mtime: 1000 }), entry("/r/f", { size: 8, mtime: 1000 }), "diff"],
    ["folder facing a file", entry("/l/f", { isDir: true }), entry("/r/f"), "only"],
    ["two folders", entry("/l/f", { isDir: true, mtime: 1 }), entry("/r/f", { isDir: true, mtime: 99 }), "same"],
    ["no twin", entry("/l/f"), entry("/r/F"), "only"],
  ])("%s → %s", (_title, mine, theirs, expected) => {
    S.setAppStore("right", "entriesRaw", [theirs]);
    S.setAppStore("right", "entries", []); // the other pane's filter plays no part
    expect(S.compareStatus("left", mine)).toBeNull();
    S.toggleCompareMode();
    expect(S.compareStatus("left", mine)).toBe(expected);
  });

  it("follows a new listing of the other pane", () => {
    S.toggleCompareMode();
    S.setAppStore("right", "entriesRaw", [entry("/r/f", { size: 1 })]);
    expect(S.compareStatus("left", entry("/l/f", { size: 1 }))).toBe("same");
    S.setAppStore("right", "entriesRaw", [entry("/r/f", { size: 2 })]);
    expect(S.compareStatus("left", entry("/l/f", { size: 1 }))).toBe("diff");
  });
});

describe("follow mode", () => {
  beforeEach(async () => {
    shell.folder("/l", ["one/", "two/", "App.app/", "file"]);
    shell.folder("/r");
    await S.navigateTo("left", "/l");
    await S.navigateTo("right", "/r");
    vi.useFakeTimers();
  });

  const listedRight = () => shell.callsOf("list_dir").map((a) => a.path).filter((p) => p !== "/l" && p !== "/r");

  it("opens the folder under the cursor in the other pane once, 60 ms after the last move", async () => {
    S.toggleFollowMode();
    S.selectOnly("left", 0);
    await vi.advanceTimersByTimeAsync(40);
    S.selectOnly("left", 1);
    await vi.advanceTimersByTimeAsync(59);
    expect(listedRight()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(listedRight()).toEqual(["/l/two"]);
    await vi.advanceTimersByTimeAsync(500);
    expect(listedRight()).toEqual(["/l/two"]);
    expect(S.appStore.right.cwd).toBe("/l/two");
    expect(S.appStore.right.history).toEqual(["/r"]);
  });

  it.each([
    ["a bundle", 2],
    ["a file", 3],
  ])("does not follow onto %s", async (_title, index) => {
    S.toggleFollowMode();
    S.selectOnly("left", index);
    await vi.advanceTimersByTimeAsync(200);
    expect(listedRight()).toEqual([]);
  });

  it("does not follow onto the folder the other pane already shows", async () => {
    shell.folder("/l/one", ["x"]);
    await S.navigateTo("right", "/l/one/");
    const listings = shell.callsOf("list_dir").length;
    S.toggleFollowMode();
    S.selectOnly("left", 0);
    await vi.advanceTimersByTimeAsync(200);
    expect(shell.callsOf("list_dir")).toHaveLength(listings);
  });

  it("switching off cancels a pending follow", async () => {
    S.toggleFollowMode();
    S.selectOnly("left", 0);
    S.toggleFollowMode();
    await vi.advanceTimersByTimeAsync(200);
    expect(listedRight()).toEqual([]);
  });

  it("switching on follows the active pane's cursor", async () => {
    S.setAppStore("left", "cursor", 1);
    S.toggleFollowMode();
    await vi.advanceTimersByTimeAsync(60);
    expect(listedRight()).toEqual(["/l/two"]);
  });
});

describe("switches", () => {
  it("toggleHidden lists both panes again with hidden files", async () => {
    shell.folders.set("/h", [entry("/h/.git", { isDir: true }), entry("/h/x")]);
    await S.navigateTo("left", "/h");
    await S.navigateTo("right", "/h");
    expect(names()).toEqual(["x"]);
    await S.toggleHidden();
    expect(names()).toEqual([".git", "x"]);
    expect(names("right")).toEqual([".git", "x"]);
    expect(shell.callsOf("list_dir").slice(-2)).toEqual([
      { path: "/h", showHidden: true },
      { path: "/h", showHidden: true },
    ]);
  });

  it.each([
    ["toggleSidebar", "sidebarVisible", true],
    ["togglePreview", "previewVisible", false],
    ["toggleHelpBar", "helpVisible", false],
    ["toggleCompareMode", "compareMode", false],
  ] as const)("%s flips %s", (fn, field, initial) => {
    expect(S.appStore[field]).toBe(initial);
    S[fn]();
    expect(S.appStore[field]).toBe(!initial);
  });

  it("requestFilterFocus gives a new value each time", () => {
    S.requestFilterFocus("right");
    const first = S.filterFocusRequest();
    S.requestFilterFocus("right");
    expect(S.filterFocusRequest()).not.toEqual(first);
    expect(S.filterFocusRequest()?.pane).toBe("right");
  });
});
