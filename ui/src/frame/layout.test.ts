// Column template, splitter limits and the sync centre's bounds, over the real store.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { panesTemplate, type TemplateInputs } from "./layout";

const base: TemplateInputs = { sidebarVisible: true, previewVisible: false, sidebarWidth: 200, previewWidth: 280, paneSplit: 0.5 };

describe("panesTemplate", () => {
  const cases: [string, Partial<TemplateInputs>, string][] = [
    ["the start layout", {}, "200px 4px 0.5000fr 4px 0.5000fr"],
    ["a split below the limit", { paneSplit: 0.05 }, "200px 4px 0.1000fr 4px 0.9000fr"],
    ["a split above the limit", { paneSplit: 0.97 }, "200px 4px 0.9000fr 4px 0.1000fr"],
    ["four decimals", { paneSplit: 1 / 3 }, "200px 4px 0.3333fr 4px 0.6667fr"],
    ["no sidebar", { sidebarVisible: false }, "0.5000fr 4px 0.5000fr"],
    ["with preview, widths rounded", { previewVisible: true, sidebarWidth: 180.6, previewWidth: 300.4 }, "181px 4px 0.5000fr 4px 0.5000fr 4px 300px"],
    ["preview only", { sidebarVisible: false, previewVisible: true }, "0.5000fr 4px 0.5000fr 4px 280px"],
  ];
  it.each(cases)("%s", (_, change, template) => expect(panesTemplate({ ...base, ...change })).toBe(template));
});

describe("splitter drag", () => {
  let store: typeof import("./store");
  let layout: typeof import("./layout");

  beforeEach(async () => {
    vi.resetModules();
    delete (globalThis as { Solid$$?: boolean }).Solid$$;
    store = await import("./store");
    layout = await import("./layout");
    document.body.className = "";
  });

  function drag(kind: "sidebar" | "preview" | "split", moves: number[], gridWidth = 1000) {
    const grid = document.createElement("div");
    Object.defineProperty(grid, "clientWidth", { value: gridWidth });
    const splitter = document.createElement("div");
    grid.appendChild(splitter);
    const down = new MouseEvent("mousedown", { clientX: 500, cancelable: true });
    Object.defineProperty(down, "currentTarget", { value: splitter });
    layout.startSplitterDrag(kind, down, grid);
    const during = [document.body.classList.contains("col-resizing"), splitter.classList.contains("dragging")];
    for (const x of moves) window.dispatchEvent(new MouseEvent("mousemove", { clientX: 500 + x }));
    window.dispatchEvent(new MouseEvent("mouseup"));
    const after = [document.body.classList.contains("col-resizing"), splitter.classList.contains("dragging")];
    return { prevented: down.defaultPrevented, during, after };
  }

  // kind, pointer moves, field, value afterwards
  const limits: [string, "sidebar" | "preview" | "split", number[], "sidebarWidth" | "previewWidth", number][] = [
    ["sidebar follows the pointer", "sidebar", [50], "sidebarWidth", 250],
    ["sidebar stops at 120", "sidebar", [-1000], "sidebarWidth", 120],
    ["sidebar stops at 500", "sidebar", [1000], "sidebarWidth", 500],
    ["preview grows to the left", "preview", [-20], "previewWidth", 300],
    ["preview stops at 160", "preview", [1000], "previewWidth", 160],
    ["preview stops at 700", "preview", [-1000], "previewWidth", 700],
  ];
  it.each(limits)("%s", (_, kind, moves, field, value) => {
    const { prevented, during, after } = drag(kind, moves);
    expect(store.appStore[field]).toBe(value);
    expect([prevented, during, after]).toEqual([true, [true, true], [false, false]]);
  });

  it("keeps each pane 120 px wide when the split is dragged", () => {
    // 1000 px grid, sidebar 200 + 4, splitter 4: 792 px for the panes.
    drag("split", [-1000]);
    expect(store.appStore.paneSplit * 792).toBeCloseTo(120);
    drag("split", [5000]);
    expect(store.appStore.paneSplit * 792).toBeCloseTo(792 - 120);
    store.setAppStore({ paneSplit: 0.5, previewVisible: true });
    drag("split", [10]);
    expect(store.appStore.paneSplit * (1000 - 204 - 4 - 284)).toBeCloseTo(0.5 * 508 + 10);
  });

  it("stops moving once the button is released", () => {
    drag("sidebar", [30]);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 900 }));
    expect(store.appStore.sidebarWidth).toBe(230);
  });
});

describe("sync centre position", () => {
  // A toolbar at x 10 with the drag-mode button, spacer, sync centre (two 30 px arrows 8 px apart and
  // the mode button) and the theme button, each given a stubbed rectangle.
  function fixture(splitterCentre: number, dragRight = 330, themeLeft = 1200) {
    const toolbar = document.createElement("div");
    const make = (left: number, width: number, parent: Element = toolbar) => {
      const element = document.createElement("div");
      element.getBoundingClientRect = () => ({ left, width, right: left + width, top: 0, bottom: 30, height: 30, x: left, y: 0 }) as DOMRect;
      parent.appendChild(element);
      return element;
    };
    toolbar.getBoundingClientRect = () => ({ left: 10, width: 1270, right: 1280 }) as DOMRect;
    make(dragRight - 32, 32);
    make(dragRight, 400);
    const centre = make(600, 106);
    make(600, 30, centre);
    make(638, 30, centre);
    make(676, 30, centre);
    make(themeLeft, 32);
    const splitter = document.createElement("div");
    splitter.getBoundingClientRect = () => ({ left: splitterCentre - 2, width: 4 }) as DOMRect;
    return { toolbar, centre, splitter };
  }

  // splitter centre (page x), expected left (toolbar x); half is the arrows' midpoint: 34 px
  const cases: [string, number, number][] = [
    ["over the splitter", 700, 690],
    ["kept 8 px right of the drag-mode button", 200, 330 - 10 + 8 + 34],
    ["kept 8 px left of the theme button", 1190, 1200 - 10 - 8 - (106 - 34)],
  ];
  it.each(cases)("stands %s", async (_, splitterCentre, left) => {
    const { syncCentrePosition } = await import("./layout");
    const { toolbar, centre, splitter } = fixture(splitterCentre);
    expect(syncCentrePosition(toolbar, centre, splitter)).toEqual({ left, shift: 34 });
  });

  it("waits until toolbar, centre and splitter exist", async () => {
    const { syncCentrePosition } = await import("./layout");
    const { toolbar, centre } = fixture(700);
    expect(syncCentrePosition(toolbar, centre, undefined)).toBeNull();
  });

  it("writes the position in the next frame, once for several requests", async () => {
    const { createSyncCentrePlacer } = await import("./layout");
    const elements = fixture(700);
    const measured = vi.fn(() => elements);
    const placer = createSyncCentrePlacer(measured);
    placer.place();
    placer.place();
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    expect(measured).toHaveBeenCalledTimes(1);
    expect([elements.centre.style.getPropertyValue("--sync-left"), elements.centre.style.getPropertyValue("--sync-shift")]).toEqual(["690px", "-34px"]);
  });
});
