import { createRoot } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, loadStoreWithFakeShell, type Store } from "./storeFakeShell";

let shell: FakeShell;
let S: Store;
let W: typeof import("./workspace");

beforeEach(async () => {
  localStorage.clear();
  ({ shell, store: S } = await loadStoreWithFakeShell());
  W = await import("./workspace");
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const tab = (cwd: string, fields: object = {}) => ({ cwd, history: [cwd], historyIndex: 0, sortKey: "name", sortDir: "asc", filter: "", ...fields });
const stored = (fields: object = {}, left: object[] = [tab("/a")], right: object[] = [tab("/b")]) => ({
  version: 1,
  active: "left",
  panes: { left: { activeTab: 0, tabs: left }, right: { activeTab: 0, tabs: right } },
  ...fields,
});

describe("reading a stored workspace", () => {
  const rejected: [string, unknown][] = [
    ["version 2", stored({ version: 2 })],
    ["no version", { ...stored(), version: undefined }],
    ["a side whose tabs all lack a folder", stored({}, [tab("/a")], [{ cwd: "" }, { history: ["/x"] }])],
    ["a side without tabs", stored({}, [tab("/a")], [])],
    ["no panes", { version: 1 }],
    ["a list", [stored()]],
  ];

  it.each(rejected)("rejects %s", (_, raw) => {
    expect(W.parseWorkspace(raw)).toBeNull();
  });

  it.each([
    ["absent", null],
    ["not JSON", "{version: 1"],
  ])("loads nothing when the stored text is %s", (_, text) => {
    if (text !== null) localStorage.setItem("tandemix:v1", text);
    expect(W.loadWorkspace()).toBeNull();
  });

  // stored fields, what they read as
  const fields: [string, object, object][] = [
    ["activeTab 5 of 2 reads as 0", { panes: { left: { activeTab: 5, tabs: [tab("/a"), tab("/c")] }, right: { activeTab: 1.5, tabs: [tab("/b")] } } },
      { panes: { left: { activeTab: 0 }, right: { activeTab: 0 } } }],
    ["activeTab counts the valid tabs only", { panes: { left: { activeTab: 1, tabs: [{}, tab("/a"), tab("/c")] }, right: { activeTab: 0, tabs: [tab("/b")] } } },
      { panes: { left: { activeTab: 1, tabs: [{ cwd: "/a" }, { cwd: "/c" }] } } }],
    ["widths out of range read as their defaults", { sidebarWidth: 600, previewWidth: 100 }, { sidebarWidth: 200, previewWidth: 280 }],
    ["widths at their limits stay", { sidebarWidth: 120, previewWidth: 700 }, { sidebarWidth: 120, previewWidth: 700 }],
    ["paneSplit 0.05 reads as 0.5", { paneSplit: 0.05 }, { paneSplit: 0.5 }],
    ["paneSplit 0.06 stays", { paneSplit: 0.06 }, { paneSplit: 0.06 }],
    ["the sidebar shows unless stored as false", { sidebarVisible: "no" }, { sidebarVisible: true }],
    ["flags read as true or false", { previewVisible: 1, showHidden: true, helpVisible: 0 }, { previewVisible: true, showHidden: true, helpVisible: false, extendedView: false }],
    ["active right only when stored so", { active: "RIGHT" }, { active: "left" }],
  ];

  it.each(fields)("%s", (_, raw, expected) => {
    expect(W.parseWorkspace({ ...stored(), ...raw })).toMatchObject(expected);
  });

  // stored tab, the tab read
  const tabs: [string, object, object | null][] = [
    ["a history of only empty texts restores as [cwd]", { cwd: "/a", history: ["", ""], historyIndex: 1 }, { history: ["/a"], historyIndex: 0 }],
    ["a history that is no list restores as [cwd]", { cwd: "/a", history: "/a" }, { history: ["/a"], historyIndex: 0 }],
    ["the index is limited to the history", { cwd: "/a", history: ["/x", "", "/y", 7], historyIndex: 9 }, { history: ["/x", "/y"], historyIndex: 1 }],
    ["a missing index is the last one", { cwd: "/a", history: ["/x", "/y"], historyIndex: "0" }, { historyIndex: 1 }],
    ["only the last 100 folders are kept", { cwd: "/a", history: Array.from({ length: 120 }, (_, i) => `/f${i}`), historyIndex: 0 },
      { history: Array.from({ length: 100 }, (_, i) => `/f${i + 20}`), historyIndex: 0 }],
    ["unknown sort and filter read as the defaults", { cwd: "/a", sortKey: "kind", sortDir: "up", filter: 3 }, { sortKey: "name", sortDir: "asc", filter: "" }],
    ["sort and filter stay", { cwd: "/a", sortKey: "mtime", sortDir: "desc", filter: "x" }, { sortKey: "mtime", sortDir: "desc", filter: "x" }],
    ["a tab without a folder is invalid", { cwd: "", history: ["/a"] }, null],
  ];

  it.each(tabs)("%s", (_, raw, expected) => {
    const read = W.validateTab(raw);
    if (expected === null) expect(read).toBeNull();
    else expect(read).toMatchObject(expected);
  });
});

describe("workspace keys", () => {
  it.each([
    ["main", "tandemix:v1"],
    ["win-2", "tandemix:v1:win-2"],
    ["", "tandemix:v1"],
  ])("the window %j keeps its workspace under %j", async (label, key) => {
    const keys = await import("./storageKeys");
    expect(keys.windowStorageKey("tandemix:v1", label)).toBe(key);
  });

  it("another window reads and writes its own key", async () => {
    window.__TANDEMIX__ = { label: "win-3" } as NonNullable<Window["__TANDEMIX__"]>;
    try {
      vi.resetModules();
      const keys = await import("./storageKeys");
      expect([keys.workspaceKey, keys.windowKey]).toEqual(["tandemix:v1:win-3", "tandemix:window:v1:win-3"]);
    } finally {
      delete window.__TANDEMIX__;
    }
  });
});

describe("applying and saving", () => {
  const saved = () =>
    W.parseWorkspace(
      stored(
        { active: "right", sidebarVisible: false, extendedView: true, sidebarWidth: 300, previewWidth: 400, paneSplit: 0.3, previewVisible: true, showHidden: true, helpVisible: true },
        [tab("/a", { history: ["/x", "/a"], historyIndex: 1, sortKey: "size", sortDir: "desc", filter: "q" }), tab("/c")],
        [tab("/b"), tab("/d", { sortKey: "mtime" })],
      ),
    )!;

  it("puts everything into the store and the active tab's settings into its pane", () => {
    const state = { ...saved(), panes: { ...saved().panes, right: { ...saved().panes.right, activeTab: 1 } } };
    W.applyWorkspace(state);
    expect(S.appStore).toMatchObject({ active: "right", sidebarVisible: false, extendedView: true, sidebarWidth: 300, paneSplit: 0.3, activeTab: { left: 0, right: 1 } });
    expect(S.appStore.left).toMatchObject({ history: ["/x", "/a"], historyIndex: 1, sortKey: "size", sortDir: "desc", filter: "q", cwd: "" });
    expect(S.appStore.right.sortKey).toBe("mtime");
    expect(S.appStore.tabs.left.map((t) => t.cwd)).toEqual(["/a", "/c"]);
  });

  it("a snapshot after applying gives the same state; the live pane stands for its active tab", async () => {
    const state = saved();
    W.applyWorkspace(state);
    expect(W.snapshotWorkspace()).toEqual(state);
    shell.folder("/a/deeper");
    await S.navigateTo("left", "/a/deeper");
    S.setFilter("left", "z");
    expect(W.snapshotWorkspace().panes.left.tabs[0]).toEqual({
      cwd: "/a/deeper", history: ["/x", "/a", "/a/deeper"], historyIndex: 2, sortKey: "size", sortDir: "desc", filter: "z",
    });
  });

  it("changes within 300 ms make one write, of the last state", async () => {
    await Promise.all([S.navigateTo("left", "/home/u"), S.navigateTo("right", "/home/u")]);
    vi.useFakeTimers();
    const writes = vi.spyOn(Storage.prototype, "setItem");
    const dispose = createRoot((dispose) => {
      W.startWorkspaceAutosave();
      return dispose;
    });
    try {
      await vi.advanceTimersByTimeAsync(300);
      expect(writes).toHaveBeenCalledTimes(1);
      S.toggleSidebar();
      await vi.advanceTimersByTimeAsync(200);
      S.setAppStore("paneSplit", 0.4);
      S.setFilter("right", "x");
      S.setActivePane("right");
      await vi.advanceTimersByTimeAsync(299);
      expect(writes).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(writes).toHaveBeenCalledTimes(2);
      expect(writes.mock.calls[1][0]).toBe("tandemix:v1");
      expect(W.loadWorkspace()).toMatchObject({ sidebarVisible: false, paneSplit: 0.4, active: "right" });
      expect(JSON.parse(writes.mock.calls[1][1]).panes.right.tabs[0].filter).toBe("x");
      S.setAppStore("compareMode", true);
      await vi.advanceTimersByTimeAsync(1000);
      expect(writes).toHaveBeenCalledTimes(2);
    } finally {
      dispose();
    }
  });

  it("a storage that refuses the write is ignored", async () => {
    vi.useFakeTimers();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    W.scheduleWorkspaceSave();
    await vi.advanceTimersByTimeAsync(300);
    expect(localStorage.getItem("tandemix:v1")).toBeNull();
  });
});
