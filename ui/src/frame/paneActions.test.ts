import { beforeEach, describe, expect, it } from "vitest";
import { parentPath } from "./paneActions";
import { FakeShell, loadStoreWithFakeShell, type Store } from "./storeFakeShell";

describe("parentPath", () => {
  it.each([
    ["/", "/"],
    ["", "/"],
    ["/a", "/"],
    ["/a/b", "/a"],
    ["/a/b/", "/a"],
    ["relative", "/"],
    ["/a//", "/a"],
  ])("of %j is %j", (path, parent) => {
    expect(parentPath(path)).toBe(parent);
  });
});

describe("goUp", () => {
  let shell: FakeShell;
  let S: Store;
  let A: typeof import("./paneActions");

  beforeEach(async () => {
    ({ shell, store: S } = await loadStoreWithFakeShell());
    A = await import("./paneActions");
    shell.folder("/Volumes/drive/a", ["x"]);
    shell.folder("/Volumes/drive", ["a/"]);
    shell.on("navigation_root", (args) => (String(args.path).startsWith("/Volumes/drive") ? "/Volumes/drive" : null));
  });

  it("goes to the parent with a history entry and stops at the pane's root", async () => {
    await S.navigateTo("left", "/Volumes/drive/a");
    await A.goUp("left");
    expect([S.appStore.left.cwd, S.appStore.left.history]).toEqual(["/Volumes/drive", ["/Volumes/drive/a", "/Volumes/drive"]]);
    await A.goUp("left");
    expect(S.appStore.left.cwd).toBe("/Volumes/drive");
    expect(shell.callsOf("list_dir")).toHaveLength(2);
  });

  it("does nothing before the first listing", async () => {
    await A.goUp("left");
    expect(shell.callsOf("list_dir")).toEqual([]);
  });
});
