import { beforeEach, describe, expect, it } from "vitest";
import { FakeShell, loadStoreWithFakeShell } from "./storeFakeShell";

let shell: FakeShell;
let P: typeof import("./pathUtils");

beforeEach(async () => {
  ({ shell } = await loadStoreWithFakeShell());
  P = await import("./pathUtils");
});

describe("path helpers", () => {
  it.each([
    ["/a", "b", "/a/b"],
    ["/a/", "b", "/a/b"],
    ["/", "b", "/b"],
  ])("joinPath(%j, %j) is %j", (dir, name, joined) => expect(P.joinPath(dir, name)).toBe(joined));

  it.each([
    ["photos", "/x/photos", "/x/photos"],
    ["photos", "/x/photos/", "/x/photos/"],
    ["photos", "/x", "/x/photos"],
    ["photos", "/", "/photos"],
    ["photos", "/x/Photos", "/x/Photos/photos"],
    ["docs", "/b/docs/", "/b/docs/"],
  ])("targetDirFor(%j, %j) is %j", (name, dir, target) => expect(P.targetDirFor(name, dir)).toBe(target));

  it.each([
    ["/a", "/a", true],
    ["/a/", "/a", true],
    ["/a", "/a/b/c", true],
    ["/a", "/ab", false],
    ["/a/b", "/a", false],
    ["/", "/", true],
    ["/", "/a", false],
    ["", "/", true],
  ])("isSameOrInside(%j, %j) is %s", (parent, path, inside) => expect(P.isSameOrInside(parent, path)).toBe(inside));

  it.each([
    ["report.pdf", "report", ".pdf"],
    ["archive.tar.gz", "archive.tar", ".gz"],
    [".bashrc", ".bashrc", ""],
    ["trailing.", "trailing.", ""],
    ["README", "README", ""],
  ])("splitExtension(%j) is %j and %j", (name, base, ext) => expect(P.splitExtension(name)).toEqual({ base, ext }));

  it.each([
    ["/x/a", "a"],
    ["/x/a///", "a"],
    ["/", ""],
    ["", ""],
  ])("lastSegment(%j) is %j", (path, segment) => expect(P.lastSegment(path)).toBe(segment));
});

describe("freeCopyName", () => {
  it.each([
    ["report.pdf", [], "report copy.pdf"],
    ["report.pdf", ["report copy.pdf", "report copy 2.pdf"], "report copy 3.pdf"],
    [".bashrc", [".bashrc copy"], ".bashrc copy 2"],
    [".env", [], ".env copy"],
    ["Ordner", [], "Ordner copy"],
  ])("%j beside %j is %j", async (name, taken, free) => {
    shell.on("path_exists", (args) => taken.map((t) => `/d/${t}`).includes(String(args.path)));
    expect(await P.freeCopyName("/d", name)).toBe(free);
  });

  it("rejects when the existence test fails", async () => {
    shell.on("path_exists", () => {
      throw "bridge down";
    });
    await expect(P.freeCopyName("/d", "a.txt")).rejects.toBe("bridge down");
  });
});

describe("numbered free names", () => {
  const existing = (taken: string[]) => shell.on("path_exists", (args) => taken.map((t) => `/d/${t}`).includes(String(args.path)));

  it.each([
    ["Foto", [], "Foto"],
    ["Foto", ["Foto"], "Foto 2"],
    ["Foto", ["Foto", "Foto 2"], "Foto 3"],
  ])("folder %j beside %j is %j", async (name, taken, free) => {
    existing(taken);
    expect(await P.freeNumberedFolderName("/d", name)).toBe(free);
  });

  it.each([
    ["a.zip", [], "a.zip"],
    ["a.zip", ["a.zip"], "a 2.zip"],
    ["archiv.zip", ["archiv.zip", "archiv 2.zip"], "archiv 3.zip"],
    [".zip", [".zip"], ".zip 2"],
  ])("file %j beside %j is %j", async (name, taken, free) => {
    existing(taken);
    expect(await P.freeNumberedFileName("/d", name)).toBe(free);
  });
});
