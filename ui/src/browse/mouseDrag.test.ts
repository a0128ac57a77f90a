// Dragging rows inside the window: the threshold, the indicators, Alt, Escape, and where a release lands.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { loadJobs, settle, unload, type JobsKit } from "../jobs/jobsTestKit";

let K: JobsKit;
let D: typeof import("./mouseDrag");
let I: typeof import("./dropIndicator");
let under: Element | null;

// Both panes as the page draws them, with the right pane's rows; `elementFromPoint` answers `under`.
function drawPanes() {
  const panes = document.createElement("div");
  panes.className = "panes";
  panes.innerHTML = `<div class="pane" id="L"><div class="row" data-index="0"></div></div>
    <div class="splitter"></div>
    <div class="pane" id="R"><div class="row" data-index="0"></div><div class="row" data-index="1"></div></div>`;
  document.body.appendChild(panes);
  document.elementFromPoint = () => under;
}
const at = (selector: string) => document.querySelector(selector)!;

async function load(storedMode?: string) {
  localStorage.clear();
  if (storedMode !== undefined) localStorage.setItem("tandemix:dragmode:v1", storedMode);
  K = await loadJobs();
  D = await import("./mouseDrag");
  I = await import("./dropIndicator");
  K.shell.on("check_conflicts", () => []);
  K.shell.on("run_job", () => null);
  K.shell.folder("/src", ["sub/", "x.txt"]);
  K.shell.folder("/dst", ["sub/", "y.txt"]);
  await K.store.navigateTo("left", "/src");
  await K.store.navigateTo("right", "/dst");
  K.shell.calls = [];
  drawPanes();
  under = null;
}

beforeEach(() => load());
afterEach(() => unload(K));

const move = (x: number, y: number, altKey = false) => window.dispatchEvent(new MouseEvent("mousemove", { clientX: x, clientY: y, altKey }));
const release = async (x: number, y: number, altKey = false) => {
  window.dispatchEvent(new MouseEvent("mouseup", { clientX: x, clientY: y, altKey }));
  await settle();
};
const dragOf = (...names: string[]) => ({
  srcPane: "left" as const,
  items: K.store.appStore.left.entries.filter((e) => names.includes(e.name)),
});
const jobs = () => K.shell.callsOf("run_job").map((a) => [a.kind, (a.items as { dst: string }[]).map((i) => i.dst)]);

describe("mouse drag", () => {
  it("stays a click under 4 pixels of travel", async () => {
    D.startMouseDrag(dragOf("x.txt"), { x: 100, y: 100 });
    under = at("#R");
    move(102, 102);
    expect([I.dropEffect(), I.dropTarget(), document.body.classList.contains("dragging")]).toEqual([null, null, false]);
    await release(103, 102);
    expect(jobs()).toEqual([]);
  });

  it("shows the target pane while dragging and moves there on release; no listener stays", async () => {
    D.startMouseDrag(dragOf("x.txt"), { x: 100, y: 100 });
    under = at("#R");
    move(100, 110);
    expect([I.dropEffect(), I.dropTarget(), document.body.classList.contains("dragging")]).toEqual(["move", { pane: "right", folderIdx: null }, true]);
    await release(100, 110);
    expect(jobs()).toEqual([["move", ["/dst/x.txt"]]]);
    expect([I.dropEffect(), I.dropTarget(), document.body.classList.contains("dragging")]).toEqual([null, null, false]);
    move(300, 300);
    await release(300, 300);
    expect([I.dropTarget(), document.body.classList.contains("dragging"), jobs().length]).toEqual([null, false, 1]);
  });

  it("drops into a folder row of the other pane, but never into a dragged folder", async () => {
    D.startMouseDrag(dragOf("x.txt"), { x: 0, y: 0 });
    under = at("#R .row[data-index='0']");
    move(10, 10);
    expect(I.dropTarget()).toEqual({ pane: "right", folderIdx: 0 });
    await release(10, 10);
    expect(jobs()).toEqual([["move", ["/dst/sub/x.txt"]]]);

    D.startMouseDrag(dragOf("sub"), { x: 0, y: 0 });
    under = at("#L .row[data-index='0']");
    move(10, 10);
    expect(I.dropTarget()).toEqual({ pane: "left", folderIdx: null });
    await release(10, 10);
    expect(jobs()).toHaveLength(1); // back onto its own folder: nothing
  });

  it("inverts the action with Alt held on a move or at release", async () => {
    D.startMouseDrag(dragOf("x.txt"), { x: 0, y: 0 });
    under = at("#R");
    move(10, 10, true);
    expect(I.dropEffect()).toBe("copy");
    await release(10, 10, true);
    expect(jobs()).toEqual([["copy", ["/dst/x.txt"]]]);
  });

  it("abandons the drag on Escape; the release then does nothing", async () => {
    D.startMouseDrag(dragOf("x.txt"), { x: 0, y: 0 });
    under = at("#R");
    move(10, 10);
    const escape = new KeyboardEvent("keydown", { key: "Escape", cancelable: true });
    window.dispatchEvent(escape);
    expect([escape.defaultPrevented, I.dropEffect(), I.dropTarget(), document.body.classList.contains("dragging")]).toEqual([true, null, null, false]);
    await release(10, 10);
    expect(jobs()).toEqual([]);
  });

  it("does nothing when released outside the panes", async () => {
    D.startMouseDrag(dragOf("x.txt"), { x: 0, y: 0 });
    under = at(".splitter");
    move(10, 10);
    expect(I.dropTarget()).toBeNull();
    await release(10, 10);
    expect(jobs()).toEqual([]);
  });
});

describe("drag mode", () => {
  it.each([
    [undefined, "move"],
    ["copy", "copy"],
    ["move", "move"],
    ["COPY", "move"],
  ])("stored %j reads as %j", async (stored, mode) => {
    await load(stored);
    expect(D.dragMode()).toBe(mode);
  });

  it("toggles, keeps the new mode, and Alt turns it around", async () => {
    D.toggleDragMode();
    expect([D.dragMode(), localStorage.getItem("tandemix:dragmode:v1"), D.effectiveDragMode(true)]).toEqual(["copy", "copy", "move"]);
    D.toggleDragMode();
    expect([D.dragMode(), D.effectiveDragMode(false), D.effectiveDragMode(true)]).toEqual(["move", "move", "copy"]);
  });
});
