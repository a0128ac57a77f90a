import { beforeEach, describe, expect, it } from "vitest";
import { FakeShell, loadStoreWithFakeShell, type Store } from "./storeFakeShell";

let shell: FakeShell;
let S: Store;

beforeEach(async () => {
  ({ shell, store: S } = await loadStoreWithFakeShell());
  for (const f of ["/a", "/a2", "/b", "/c"]) shell.folder(f, [`in-${f.slice(1)}`]);
});

const tabCwds = () => S.appStore.tabs.left.map((t) => t.cwd);

// Three tabs on the left: /a (history /a → /a2, sorted by size), /b, /c; the last one active.
async function threeTabs() {
  await S.navigateTo("left", "/a");
  await S.navigateTo("left", "/a2");
  S.sortBy("left", "size");
  await S.newTab("left", "/b");
  await S.newTab("left", "/c");
}

describe("tabs", () => {
  it("newTab saves the current tab and starts a fresh one with one history entry", async () => {
    await threeTabs();
    expect(tabCwds()).toEqual(["/a2", "/b", "/c"]);
    expect(S.appStore.activeTab.left).toBe(2);
    expect(S.appStore.left).toMatchObject({ cwd: "/c", historyIndex: 0, sortKey: "name", sortDir: "asc", filter: "" });
    expect(S.appStore.left.history).toEqual(["/c"]);
    expect(S.appStore.tabs.left[0]).toMatchObject({ history: ["/a", "/a2"], historyIndex: 1, sortKey: "size" });
  });

  it("newTab without a path opens the pane's folder", async () => {
    await S.navigateTo("left", "/b");
    await S.newTab("left");
    expect(tabCwds()).toEqual(["/b", "/b"]);
  });

  it("switchTab restores the tab's folder, history and sort order without a new history entry", async () => {
    await threeTabs();
    await S.switchTab("left", 0);
    expect(S.appStore.left).toMatchObject({ cwd: "/a2", historyIndex: 1, sortKey: "size" });
    expect(S.appStore.left.history).toEqual(["/a", "/a2"]);
    expect(S.appStore.tabs.left[2].cwd).toBe("/c");
    await S.goBack("left");
    expect(S.appStore.left.cwd).toBe("/a");
  });

  it.each([-1, 3, 2])("switchTab(%i) outside the list or to the active tab does nothing", async (index) => {
    await threeTabs();
    const listings = shell.callsOf("list_dir").length;
    await S.switchTab("left", index);
    expect(shell.callsOf("list_dir")).toHaveLength(listings);
    expect(S.appStore.activeTab.left).toBe(2);
  });

  it("closing the active first tab activates the new first tab", async () => {
    await threeTabs();
    await S.switchTab("left", 0);
    await S.closeActiveTab("left");
    expect(tabCwds()).toEqual(["/b", "/c"]);
    expect(S.appStore.activeTab.left).toBe(0);
    expect(S.appStore.left.cwd).toBe("/b");
    expect(S.appStore.left.history).toEqual(["/b"]);
  });

  it("closing a tab before the active one keeps the same tab active", async () => {
    await threeTabs();
    await S.closeTab("left", 0);
    expect(tabCwds()).toEqual(["/b", "/c"]);
    expect(S.appStore.activeTab.left).toBe(1);
    expect(S.appStore.left.cwd).toBe("/c");
  });

  it("closing the active last tab activates the one before it with its state", async () => {
    await threeTabs();
    await S.switchTab("left", 0);
    await S.switchTab("left", 2);
    await S.closeTab("left", 2);
    expect(S.appStore.activeTab.left).toBe(1);
    expect(S.appStore.left.cwd).toBe("/b");
  });

  it("closing a tab after the active one changes nothing else", async () => {
    await threeTabs();
    await S.switchTab("left", 0);
    await S.closeTab("left", 2);
    expect(tabCwds()).toEqual(["/a2", "/b"]);
    expect(S.appStore.activeTab.left).toBe(0);
  });

  // Views and the workspace read the active tab as tabs[activeTab]: no change may show them an index
  // past the list, even for a moment.
  it.each([
    ["the active last tab", 2, ["/a2", "/b"], 1],
    ["a tab before the active last one", 0, ["/b", "/c"], 1],
  ])("closing %s never shows an active tab outside the list", async (_what, index, cwds, active) => {
    await threeTabs();
    const solid = await import("solid-js");
    const seen: (string | undefined)[] = [];
    const dispose = solid.createRoot((done) => {
      solid.createEffect(() => seen.push(S.appStore.tabs.left[S.appStore.activeTab.left]?.cwd));
      return done;
    });
    seen.length = 0;
    await S.closeTab("left", index);
    dispose();
    expect(seen).not.toContain(undefined);
    expect([tabCwds(), S.appStore.activeTab.left]).toEqual([cwds, active]);
  });

  it("the last tab of a pane cannot be closed", async () => {
    await S.navigateTo("left", "/a");
    await S.closeActiveTab("left");
    expect(S.appStore.tabs.left).toHaveLength(1);
    expect(S.appStore.left.cwd).toBe("/a");
  });

  it("each pane keeps its own tabs", async () => {
    await S.navigateTo("right", "/b");
    await threeTabs();
    expect(S.appStore.tabs.right.map((t) => t.cwd)).toEqual(["/b"]);
  });
});

describe("watching", () => {
  it("watch_path follows a successful navigation only", async () => {
    shell.on("list_dir", (args) => {
      if (args.path === "/b") throw "/b: Permission denied (os error 13)";
      return { entries: [], skipped: 3 };
    });
    await S.navigateTo("left", "/a");
    await S.navigateTo("left", "/b");
    expect(shell.callsOf("watch_path")).toEqual([{ paneId: "left", path: "/a" }]);
    expect(S.appStore.left.skipped).toBe(0);
  });

  it("a failing watch does not disturb the navigation", async () => {
    shell.on("watch_path", () => {
      throw "watch limit reached";
    });
    await S.navigateTo("left", "/a");
    await Promise.resolve();
    expect(S.appStore.left).toMatchObject({ cwd: "/a", error: null, loading: false });
  });
});
