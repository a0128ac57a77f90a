// The file pane in jsdom: rows and their virtual window, classes, icons, the error and warning
// lines and the mouse on rows. The bars above the rows and the rename field: paneBars.test.ts.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPaneKit, mouse, type PaneKit } from "./paneTestKit";

let kit: PaneKit;
const names = (count: number) => Array.from({ length: count }, (_, i) => `f${String(i).padStart(6, "0")}`);
const indices = (id: "left" | "right" = "left") => kit.rows(id).map((r) => Number(r.dataset.index));
const pads = () => [...kit.pane().querySelectorAll<HTMLElement>(".virt-pad")].map((p) => p.style.getPropertyValue("--vh"));
const selected = () => kit.selectedNames();
const open = (path: string, entries: string[]) => kit.open(path, entries);

beforeEach(async () => {
  kit = await createPaneKit();
  await kit.mount();
});
afterEach(() => {
  kit.dispose();
  vi.useRealTimers();
});

describe("rows", () => {
  it.each([
    [500, [], 500],
    [501, ["0px", `${(501 - 48) * 22}px`], 48],
  ])("%d entries: spacers %j, %d rows drawn", async (count, spacers, drawn) => {
    await open("/home/u/many", names(count));
    expect(pads()).toEqual(spacers);
    expect(kit.rows()).toHaveLength(drawn);
  });

  it("draws the rows coming into view with their indices in the listing", async () => {
    await open("/home/u/many", names(1000));
    kit.scroll(22 * 300, "left", 440);
    expect(indices()).toEqual(Array.from({ length: 40 }, (_, i) => 290 + i));
    expect(kit.nameOf(kit.rows()[0])).toBe("f000290");
    expect(pads()).toEqual([`${290 * 22}px`, `${(1000 - 330) * 22}px`]);
    kit.scroll(22 * 2000);
    expect(indices()).toEqual(Array.from({ length: 10 }, (_, i) => 990 + i));
  });

  it("goes back to the top for another folder", async () => {
    await open("/home/u/many", names(1000));
    kit.scroll(22 * 500);
    kit.shell.folder("/home/u/other", names(600));
    await kit.store.navigateTo("left", "/home/u/other");
    await kit.settle();
    expect(indices()[0]).toBe(0);
  });

  it("keeps the cursor row in view when the cursor moves, and the offset when it does not", async () => {
    await open("/home/u/many", names(1000));
    kit.scroll(0, "left", 440);
    const top = () => kit.pane().querySelector<HTMLElement>(".table-scroll")!.scrollTop;
    kit.store.selectOnly("left", 800);
    expect(top()).toBe(801 * 22 - 440);
    kit.store.selectOnly("left", 795);
    expect(top()).toBe(801 * 22 - 440);
    kit.scroll(22 * 300); // the wheel moves the view, not the cursor
    kit.store.bumpSelectionVersion();
    await kit.settle();
    expect(top()).toBe(22 * 300);
    kit.store.selectOnly("left", 10);
    expect(top()).toBe(220);
  });

  it("shows icons as they arrive, drawn inert, and asks none for a network folder", async () => {
    vi.useFakeTimers();
    kit.shell.on("read_file_icon", (args) => `data:image/png;base64,${String(args.path).slice(-1)}`);
    kit.shell.folder("/home/u/d", ["a", "b"]);
    await kit.store.navigateTo("left", "/home/u/d");
    await vi.advanceTimersByTimeAsync(99);
    expect(kit.shell.callsOf("read_file_icon")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const images = kit.rows().map((r) => r.querySelector<HTMLImageElement>("img.file-icon")!);
    expect(images.map((i) => [i.getAttribute("src"), i.alt, i.draggable])).toEqual([
      ["data:image/png;base64,a", "", false],
      ["data:image/png;base64,b", "", false],
    ]);
    kit.store.setAppStore("left", "isNetwork", true);
    await vi.advanceTimersByTimeAsync(200);
    expect(kit.rows().map((r) => r.querySelector(".icon")!.textContent)).toEqual(["📄", "📄"]);
    kit.store.setAppStore("left", "isNetwork", false);
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.rows().every((r) => r.querySelector("img.file-icon"))).toBe(true);
    expect(kit.shell.callsOf("read_file_icon")).toHaveLength(2);
  });

  it("asks no icons for rows a fast scroll carries past, and keeps the waiting ones to the rows drawn", async () => {
    kit.shell.on("read_file_icon", (args) => `data:image/png;base64,${args.path}`);
    const gate = kit.shell.hold("read_file_icon");
    // Fake timers from the start: the first screen's rows wait on the same clock as the steps,
    // however long the listing itself takes on a busy machine.
    vi.useFakeTimers();
    kit.shell.folder("/home/u/many", names(100_000));
    await kit.store.navigateTo("left", "/home/u/many");
    for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0);
    for (let step = 1; step <= 10; step++) {
      kit.scroll(step * 22 * 27);
      await vi.advanceTimersByTimeAsync(20);
    }
    expect(kit.shell.callsOf("read_file_icon")).toEqual([]);
    // Slower steps: each screen asks, and what it asked for is dropped when it scrolls away.
    for (let step = 11; step <= 60; step++) {
      kit.scroll(step * 22 * 27);
      await vi.advanceTimersByTimeAsync(150);
    }
    const { waiting, running } = kit.icons.iconQueue();
    expect(running).toBe(3);
    expect(waiting).toBeLessThanOrEqual(kit.rows().length);
    gate.releaseAll();
    gate.stop();
  });

  it("marks cursor (active pane only), selection, drop target and comparison", async () => {
    await open("/home/u/d", ["a", "b", "c"]);
    kit.shell.folder("/home/u/e", ["a", "c"]);
    await kit.store.navigateTo("right", "/home/u/e");
    kit.store.selectOnly("left", 1);
    kit.store.toggleSelect("left", 2);
    kit.store.setAppStore("compareMode", true);
    kit.drops.setDropEffect("copy");
    kit.drops.setDropTarget({ pane: "left", folderIdx: 0 });
    await kit.settle();
    expect(kit.rows().map((r) => r.className)).toEqual(["row dnd-over cmp-same", "row selected cmp-only", "row cursor selected cmp-same"]);
    expect(kit.pane().className).toBe("pane active dnd-target dnd-copy");
    kit.store.setActivePane("right");
    kit.drops.setDropEffect(null);
    kit.store.setAppStore("extendedView", true);
    expect(kit.rows()[2].className).toBe("row selected cmp-same");
    expect([kit.pane().className, kit.pane("right").className]).toEqual(["pane dnd-target dnd-move extended", "pane active extended"]);
  });

  it("shows the extended columns", async () => {
    kit.shell.folder("/home/u/d", []);
    kit.shell.folders.get("/home/u/d")!.push(
      ...[
        { kind: "PDF", birthTime: 1_700_000_000, owner: "anna", group: "staff", modeStr: "-rw-r--r--" },
        { kind: "Text", birthTime: 0, owner: "root", group: "", modeStr: "-rw-------" },
      ].map((fields, i) => ({ ...kit.shell.folder("/tmp/x", [`n${i}`])[0], path: `/home/u/d/n${i}`, ...fields })),
    );
    await kit.store.navigateTo("left", "/home/u/d");
    kit.store.setAppStore("extendedView", true);
    await kit.settle();
    const cells = (r: HTMLElement) => [...r.children].slice(3).map((c) => c.textContent);
    expect(kit.rows().map(cells)).toEqual([
      ["PDF", expect.stringMatching(/^2023-11-1[45] /), "anna:staff", "-rw-r--r--"],
      ["Text", "", "root", "-rw-------"],
    ]);
    expect([...kit.pane().querySelectorAll(".col-header > *")].map((c) => c.textContent)).toEqual([
      "Name▲", "Size", "Modified", "Kind", "Created", "Owner", "Permissions",
    ]);
  });
});

describe("a long name", () => {
  // 255 bytes: the longest name a folder here can hold.
  const long = `${"n".repeat(251)}.txt`;

  it("sits in a cell of its own that the sheet cuts, the full name in its title, as the rename field gets it", async () => {
    await open("/home/u/d", [long, "z"]);
    const cell = kit.rows()[0].querySelector(".name")!;
    const text = cell.querySelector<HTMLElement>(".name-text")!;
    expect([text.textContent, text.title, cell.lastElementChild === text]).toEqual([long, long, true]);
    expect(kit.rows()[1].querySelector(".name-text")!.getAttribute("title")).toBe("z");
    expect([...kit.rows()[0].children].map((c) => c.className)).toEqual(["name", "size", "mtime"]);
    kit.store.setAppStore("editing", { pane: "left", path: "/home/u/d/" + long });
    await kit.settle();
    expect(kit.rows()[0].querySelector<HTMLInputElement>(".rename-input")!.value).toBe(long);
    expect(kit.rows()[0].querySelector(".name-text")).toBeNull();
  });
});

describe("error and warning lines", () => {
  const hint = "Access denied. The folder's permissions do not let your user account open it.";
  it.each([
    ["/x: Permission denied (os error 13)", true],
    ["/x: Operation not permitted (os error 1)", true],
    ["EACCES", true],
    ["/x: failed (os error 130)", false],
  ])("%s shows the permission hint: %s, and never a button to settings", async (error, permission) => {
    kit.store.setAppStore("left", "error", error);
    await kit.settle();
    const line = kit.pane().querySelector(".table-scroll .error")!;
    expect(kit.rows()).toHaveLength(0);
    expect(line.textContent).toBe(permission ? `${hint}${error}` : error);
    expect(line.querySelector("button")).toBeNull();
  });

  it("warns about unreadable entries without an error only", async () => {
    kit.store.setAppStore("left", "skipped", 3);
    await kit.settle();
    expect(kit.pane().querySelector(".pane-warning")!.textContent).toBe("3 entries could not be read and are missing from the list.");
    kit.store.setAppStore("left", "error", "broken");
    await kit.settle();
    expect(kit.pane().querySelector(".pane-warning")).toBeNull();
  });
});

describe("mouse on rows", () => {
  beforeEach(() => open("/home/u/d", ["a", "b", "c", "d", "e"]));

  it("selects by click, ⌘-click and ⇧-click and makes the pane active", async () => {
    kit.store.setActivePane("right");
    kit.row("b").dispatchEvent(mouse("click"));
    expect([selected(), kit.store.appStore.active]).toEqual([["b"], "left"]);
    kit.row("d").dispatchEvent(mouse("click", { ctrlKey: true }));
    expect(selected()).toEqual(["b", "d"]);
    kit.row("e").dispatchEvent(mouse("click", { shiftKey: true }));
    expect(selected()).toEqual(["d", "e"]);
    kit.row("a").dispatchEvent(mouse("click", { metaKey: true }));
    expect(selected()).toEqual(["a"]);
  });

  it("starts a mouse drag with the selection on a press, keeping a larger selection", async () => {
    const drags: unknown[] = [];
    vi.spyOn(await import("./mouseDrag"), "startMouseDrag").mockImplementation(
      (drag, start) => void drags.push([drag.srcPane, drag.items.map((e) => e.name), start]),
    );
    kit.store.selectOnly("left", 0);
    kit.store.toggleSelect("left", 2);
    kit.row("c").dispatchEvent(mouse("mousedown", { clientX: 5, clientY: 6 }));
    kit.row("d").dispatchEvent(mouse("mousedown", { clientX: 7, clientY: 8 }));
    kit.row("a").dispatchEvent(mouse("mousedown", { ctrlKey: true }));
    kit.row("a").dispatchEvent(mouse("mousedown", { button: 2 }));
    expect(drags).toEqual([
      ["left", ["a", "c"], { x: 5, y: 6 }],
      ["left", ["d"], { x: 7, y: 8 }],
    ]);
    expect(selected()).toEqual(["d"]);
  });

  it.each([
    ["a folder", "sub", "navigates", null],
    ["an application", "Tool.app", null, "/home/u/d/Tool.app"],
    ["a file", "a", null, "/home/u/d/a"],
  ])("opens %s on a double click", async (_, name, navigates, opened) => {
    await open("/home/u/d", ["a", "sub/", "Tool.app/"]);
    kit.row(name).dispatchEvent(mouse("dblclick"));
    await kit.settle();
    expect(kit.store.appStore.left.cwd).toBe(navigates ? "/home/u/d/sub" : "/home/u/d");
    expect(kit.shell.callsOf("open_default").map((a) => a.path)).toEqual(opened ? [opened] : []);
  });

  it("cancels the browser's drag; a drag that leaves the window hands its rows to the system drag, and logs its failure", async () => {
    const transport = await import("../frame/shell");
    const ops: unknown[] = [];
    transport.setShellForTests({ shell: async (family, op, args) => void ops.push([family, op, args]) });
    document.elementFromPoint = () => null; // jsdom has no layout
    kit.shell.on("drag_icon_path", () => "/tmp/tandemix_drag.png");
    kit.store.selectOnly("left", 0);
    kit.store.toggleSelect("left", 1);
    const start = mouse("dragstart");
    kit.row("b").dispatchEvent(start);
    await kit.settle();
    expect([start.defaultPrevented, ops]).toEqual([true, []]);

    kit.row("b").dispatchEvent(mouse("mousedown", { clientX: 10, clientY: 10 }));
    window.dispatchEvent(mouse("mousemove", { clientX: 30, clientY: 10 }));
    window.dispatchEvent(mouse("mousemove", { clientX: -5, clientY: 10 }));
    await kit.settle();
    expect(ops).toEqual([["drag", "start_drag", { item: ["/home/u/d/a", "/home/u/d/b"], icon: "/tmp/tandemix_drag.png", mode: "copy" }]]);
    expect(document.body.classList.contains("dragging")).toBe(false);

    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    kit.shell.on("drag_icon_path", () => {
      throw "no image";
    });
    kit.row("e").dispatchEvent(mouse("mousedown", { clientX: 10, clientY: 10 }));
    window.dispatchEvent(mouse("mousemove", { clientX: 10, clientY: -20 }));
    await kit.settle();
    expect(selected()).toEqual(["e"]);
    expect(log).toHaveBeenCalledWith("native drag failed", "no image");
    log.mockRestore();
  });
});
