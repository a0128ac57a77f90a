import { beforeEach, describe, expect, it } from "vitest";
import { FakeShell, loadStoreWithFakeShell, type Store } from "./storeFakeShell";

let shell: FakeShell;
let S: Store;

beforeEach(async () => {
  ({ shell, store: S } = await loadStoreWithFakeShell());
  shell.folder("/Volumes/net/s", ["a", "b", "c", "d", "e"]);
  await S.navigateTo("left", "/Volumes/net/s");
});

const selected = (pane: "left" | "right" = "left") => [...S.appStore[pane].selected].map((p) => p.slice(15)).sort();
const names = (pane: "left" | "right" = "left") => S.appStore[pane].entries.map((e) => e.name);

describe("selection", () => {
  it("selectOnly selects one entry and sets cursor and anchor; an index outside does nothing", () => {
    const v = S.selectionVersion();
    S.selectOnly("left", 2);
    expect(selected()).toEqual(["c"]);
    expect(S.appStore.left).toMatchObject({ cursor: 2, anchor: 2 });
    expect(S.selectionVersion()).toBe(v + 1);
    S.selectOnly("left", 5);
    S.toggleSelect("left", -1);
    expect(selected()).toEqual(["c"]);
    expect(S.appStore.left.cursor).toBe(2);
  });

  it("toggleSelect adds and removes without replacing the rest", () => {
    S.selectOnly("left", 0);
    S.toggleSelect("left", 3);
    expect(selected()).toEqual(["a", "d"]);
    S.toggleSelect("left", 0);
    expect(selected()).toEqual(["d"]);
    expect(S.appStore.left).toMatchObject({ cursor: 0, anchor: 0 });
  });

  it.each([
    ["forwards from the anchor", 1, 3, ["b", "c", "d"]],
    ["backwards from the anchor", 3, 0, ["a", "b", "c", "d"]],
    ["onto the anchor itself", 2, 2, ["c"]],
  ])("selectRange %s, dropping earlier picks outside it", (_title, anchor, to, expected) => {
    S.toggleSelect("left", 4);
    S.toggleSelect("left", anchor);
    S.selectRange("left", to);
    expect(selected()).toEqual(expected);
    expect(S.appStore.left).toMatchObject({ cursor: to, anchor });
  });

  it("selectRange starts at the cursor when there is no anchor", () => {
    S.setAppStore("left", { cursor: 1, anchor: null });
    S.selectRange("left", 2);
    expect(selected()).toEqual(["b", "c"]);
  });
});

describe("applyDeletedPaths", () => {
  it("keeps cursor, anchor and selection by path and cancels a rename in that pane only", async () => {
    shell.folder("/local", ["x"]);
    await S.navigateTo("right", "/local");
    for (const i of [0, 1, 3, 4]) S.toggleSelect("left", i); // a, b, d, e
    S.setAppStore("left", { cursor: 3, anchor: 1 }); // on d, from b
    S.setAppStore("editing", { pane: "left", idx: 3, path: "/Volumes/net/s/d" });
    const v = S.selectionVersion();

    S.applyDeletedPaths(["/System/Volumes/Data/Volumes/net/s/a", "/Volumes/net/s/c/"]);

    expect(names()).toEqual(["b", "d", "e"]);
    expect(S.appStore.left.entriesRaw.map((e) => e.name)).toEqual(["b", "d", "e"]);
    expect(S.appStore.left).toMatchObject({ cursor: 1, anchor: 0 });
    expect(selected()).toEqual(["b", "d", "e"]);
    expect(S.appStore.editing).toBeNull();
    expect(S.selectionVersion()).toBe(v + 1);
  });

  it("keeps the index, limited to the last row, when the cursor's entry went; drops a lost anchor", () => {
    S.setAppStore("left", { cursor: 4, anchor: 4 });
    S.applyDeletedPaths(["/Volumes/net/s/e", "/Volumes/net/s/d"]);
    expect(S.appStore.left).toMatchObject({ cursor: 2, anchor: null });
  });

  it("leaves a pane without hidden rows alone, rename included", async () => {
    shell.folder("/local", ["x"]);
    await S.navigateTo("right", "/local");
    S.setAppStore("editing", { pane: "right", idx: 0, path: "/local/x" });
    S.applyDeletedPaths(["/Volumes/net/s/a"]);
    expect(S.appStore.editing).toEqual({ pane: "right", idx: 0, path: "/local/x" });
    expect(names("right")).toEqual(["x"]);
  });

  it("keeps the deleted entry out of the next listing while the server still shows it", async () => {
    S.applyDeletedPaths(["/Volumes/net/s/b"]);
    await S.reloadPane("left");
    expect(names()).toEqual(["a", "c", "d", "e"]);
  });
});
