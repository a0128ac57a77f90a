// Files dropped from other applications: the pane and row under the point, the destination, the
// items, and that only the hit pane is named for the reload.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CopyItem, DropTarget } from "./transferTypes";
import { entry } from "./storeFakeShell";

let store: typeof import("./store");
let drop: typeof import("./dropHandling");
let copies: { kind: string; items: CopyItem[]; destination: string; panes: string[] }[];
let indicators: [string, unknown][];

// Two panes in a ".panes" grid after a sidebar; each pane has a folder row (0) and a file row (1).
function fixture() {
  document.body.innerHTML = `
    <div class="panes panes-grid">
      <div class="sidebar" id="sidebar"></div>
      <div class="pane" id="left"><div class="row" data-index="0" id="left-0"><span id="left-0-name">docs</span></div><div class="row" data-index="1" id="left-1"></div><div class="row" id="left-unnumbered"></div><div class="row" data-index="" id="left-blank"></div><div id="left-empty"></div></div>
      <div class="splitter" id="split"></div>
      <div class="pane" id="right"><div class="row" data-index="0" id="right-0"></div><div class="row" data-index="x" id="right-bad"></div></div>
    </div>`;
  for (const pane of ["left", "right"] as const) {
    const rows = [entry(`/${pane}/docs`, { isDir: true }), entry(`/${pane}/a.txt`)];
    store.setAppStore(pane, { cwd: `/${pane}`, entries: rows, entriesRaw: rows });
  }
}

// Points are ids; elementFromPoint answers the element whose id is at that "x".
function pointAt(id: string | null) {
  document.elementFromPoint = vi.fn(() => (id ? document.getElementById(id) : null));
}

beforeEach(async () => {
  vi.resetModules();
  delete (globalThis as { Solid$$?: boolean }).Solid$$;
  store = await import("./store");
  drop = await import("./dropHandling");
  copies = [];
  indicators = [];
  vi.spyOn(await import("../jobs/copyMove"), "runCopyMove").mockImplementation(
    async (kind, items, destination, panes) => void copies.push({ kind, items: items as CopyItem[], destination, panes: panes ?? [] }),
  );
  const dropIndicator = await import("../browse/dropIndicator");
  vi.spyOn(dropIndicator, "setDropTarget").mockImplementation((target) => void indicators.push(["target", target]));
  vi.spyOn(dropIndicator, "setDropEffect").mockImplementation((effect) => void indicators.push(["effect", effect]));
  fixture();
});

describe("hitTestPane", () => {
  const cases: [string, string | null, DropTarget | null][] = [
    ["a folder row of the left pane", "left-0", { pane: "left", folderIdx: 0 }],
    ["inside a folder row's name", "left-0-name", { pane: "left", folderIdx: 0 }],
    ["a file row", "left-1", { pane: "left", folderIdx: null }],
    ["the pane outside the rows", "left-empty", { pane: "left", folderIdx: null }],
    ["the right pane's folder row", "right-0", { pane: "right", folderIdx: 0 }],
    ["a row with a broken index", "right-bad", { pane: "right", folderIdx: null }],
    // Row 0 of the left pane is a folder: a row without a number must not stand for it.
    ["a row without an index", "left-unnumbered", { pane: "left", folderIdx: null }],
    ["a row with an empty index", "left-blank", { pane: "left", folderIdx: null }],
    ["the sidebar", "sidebar", null],
    ["the splitter", "split", null],
    ["nothing", null, null],
  ];
  it.each(cases)("over %s", (_, id, expected) => {
    pointAt(id);
    expect(drop.hitTestPane(1, 1)).toEqual(expected);
  });
});

describe("a drop from another application", () => {
  const payload = (paths: string[]) => ({ paths, position: { x: 200, y: 100 } });

  // where, paths dropped, expected copies
  const cases: [string, string, string[], { destination: string; panes: string[] }[]][] = [
    ["on a folder row copies into that folder", "left-0", ["/tmp/a.txt"], [{ destination: "/left/docs", panes: ["left"] }]],
    ["with no paths does nothing", "right-0", [], []],
    ["on a file row copies into the pane's folder", "left-1", ["/tmp/a.txt"], [{ destination: "/left", panes: ["left"] }]],
    ["outside the panes does nothing", "sidebar", ["/tmp/a.txt"], []],
  ];
  it.each(cases)("%s (%s)", async (_, id, paths, expected) => {
    pointAt(id);
    await drop.handleShellDrop(payload(paths));
    expect(copies.map(({ destination, panes }) => ({ destination, panes }))).toEqual(expected);
    expect(indicators).toEqual([["target", null], ["effect", null]]);
  });

  it("copies the dropped paths as plain files named by their last segment", async () => {
    pointAt("left-1");
    await drop.handleShellDrop(payload(["/tmp/report.pdf", "/tmp/photos", "/"]));
    expect(copies[0].kind).toBe("copy");
    expect(copies[0].items.map(({ path, name, isDir, size, ext }) => [path, name, isDir, size, ext])).toEqual([
      ["/tmp/report.pdf", "report.pdf", false, 0, ""],
      ["/tmp/photos", "photos", false, 0, ""],
      ["/", "/", false, 0, ""],
    ]);
  });

  it("converts physical pixels by the device pixel ratio", async () => {
    const seen: number[][] = [];
    document.elementFromPoint = (x: number, y: number) => (seen.push([x, y]), document.getElementById("left-1"));
    vi.stubGlobal("devicePixelRatio", 2);
    try {
      drop.handleShellDragOver({ paths: ["/tmp/a"], position: { x: 200, y: 100 } });
    } finally {
      vi.unstubAllGlobals();
    }
    expect(seen).toEqual([[100, 50]]);
    expect(indicators).toEqual([["effect", "copy"], ["target", { pane: "left", folderIdx: null }]]);
  });

  it("ends when the pane shows no folder", async () => {
    store.setAppStore("left", "cwd", "");
    pointAt("left-1");
    await drop.handleShellDrop(payload(["/tmp/a"]));
    expect(copies).toEqual([]);
  });
});
