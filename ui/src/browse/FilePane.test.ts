// The file pane in jsdom: rows and their virtual window, classes, the error and warning lines,
// the mouse on rows, the path bar, the tab bar, the filter bar, the column header and the
// in-place rename field.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPaneKit, mouse, shows, type PaneKit } from "./paneTestKit";

let kit: PaneKit;
const names = (count: number) => Array.from({ length: count }, (_, i) => `f${String(i).padStart(6, "0")}`);
const indices = (id: "left" | "right" = "left") => kit.rows(id).map((r) => Number(r.dataset.index));
const pads = () => [...kit.pane().querySelectorAll<HTMLElement>(".virt-pad")].map((p) => p.style.getPropertyValue("--vh"));
const selected = () => [...kit.store.appStore.left.selected].map((p) => p.slice(p.lastIndexOf("/") + 1)).sort();

async function open(path: string, entries: string[]) {
  kit.shell.folder(path, entries);
  await kit.store.navigateTo("left", path);
  await kit.settle();
}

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
    await open("/home/u/many", names(100_000));
    vi.useFakeTimers();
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

describe("error and warning lines", () => {
  it.each([
    ["/x: Permission denied (os error 13)", true],
    ["/x: failed (os error 130)", false],
  ])("%s shows the permission hint: %s", async (error, permission) => {
    kit.store.setAppStore("left", "error", error);
    await kit.settle();
    const line = kit.pane().querySelector(".table-scroll .error")!;
    expect(kit.rows()).toHaveLength(0);
    expect(line.querySelector(".pane-error-btn") !== null).toBe(permission);
    expect(line.textContent).toBe(permission ? `Access denied. The app likely lacks permission for this folder.${error}Open System Settings` : error);
  });

  it("opens the privacy settings from the button and shows a failure in a dialog", async () => {
    kit.shell.on("open_privacy_settings", () => {
      throw "Command open_privacy_settings is not available yet";
    });
    kit.store.setAppStore("left", "error", "EACCES");
    await kit.settle();
    kit.pane().querySelector<HTMLButtonElement>(".pane-error-btn")!.click();
    await kit.settle();
    expect(kit.shell.callsOf("open_privacy_settings")).toEqual([{}]);
    expect(document.querySelector(".modal")!.textContent).toContain("Command open_privacy_settings is not available yet");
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
    kit.parts.frameParts.startMouseDrag = (drag, start) => drags.push([drag.srcPane, drag.items.map((e) => e.name), start]);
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

  it("hands a drag of rows to the system drag with the drag image, and logs its failure", async () => {
    const transport = await import("../frame/shell");
    const ops: unknown[] = [];
    transport.setShellForTests({ shell: async (family, op, args) => void ops.push([family, op, args]) });
    kit.shell.on("drag_icon_path", () => "/tmp/tandemix_drag.png");
    kit.store.selectOnly("left", 0);
    kit.store.toggleSelect("left", 1);
    const start = mouse("dragstart");
    kit.row("b").dispatchEvent(start);
    await kit.settle();
    expect(start.defaultPrevented).toBe(true);
    expect(ops).toEqual([["drag", "start_drag", { item: ["/home/u/d/a", "/home/u/d/b"], icon: "/tmp/tandemix_drag.png", mode: "copy" }]]);

    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    kit.shell.on("drag_icon_path", () => {
      throw "no image";
    });
    kit.row("e").dispatchEvent(mouse("dragstart"));
    await kit.settle();
    expect(selected()).toEqual(["e"]);
    expect(log).toHaveBeenCalledWith("native drag failed", "no image");
    log.mockRestore();
  });
});

describe("path bar", () => {
  const bar = () => kit.pane().querySelector(".path-bar")!;
  const up = () => bar().querySelector<HTMLButtonElement>(".path-up")!;
  const back = () => bar().querySelector<HTMLButtonElement>(".path-back")!;

  it("shows a drive's folders from its root and stops going up there", async () => {
    kit.shell.on("navigation_root", () => "/Volumes/Data");
    kit.shell.folder("/Volumes/Data", ["a/"]);
    kit.shell.folder("/Volumes/Data/a", ["b/"]);
    await kit.store.navigateTo("left", "/Volumes/Data/a/b");
    await kit.settle();
    expect([...bar().querySelectorAll(".seg, .sep")].map((e) => e.textContent).join(" ")).toBe("Data / a / b");
    expect([up().disabled, back().disabled]).toEqual([false, true]);
    [...bar().querySelectorAll<HTMLElement>(".seg")][0].click();
    await shows(kit, "left", "/Volumes/Data");
    await kit.settle();
    expect([up().disabled, back().disabled]).toEqual([true, false]);
    back().click();
    await shows(kit, "left", "/Volumes/Data/a/b");
  });

  it("goes up to the parent and shows the root as its own separator", async () => {
    await open("/home/u/d", []);
    expect([...bar().querySelectorAll(".seg, .sep")].map((e) => e.textContent)).toEqual(["/", "home", "/", "u", "/", "d"]);
    up().click();
    await shows(kit, "left", "/home/u");
    expect(kit.store.appStore.left.history).toEqual(["/home/u/d", "/home/u"]);
  });
});

describe("tab bar", () => {
  const tabs = (id: "left" | "right" = "left") => [...kit.pane(id).querySelectorAll<HTMLElement>(".tab")];
  const labels = () => tabs().map((t) => [t.querySelector(".tab-label")!.textContent, t.title, t.classList.contains("active"), !!t.querySelector(".tab-close")]);

  it("opens a tab with +, switches by a click, closes by × and by the middle button", async () => {
    await open("/home/u/d", ["x/"]);
    expect(labels()).toEqual([["d", "/home/u/d", true, false]]);
    kit.pane().querySelector<HTMLButtonElement>(".tab-new")!.click();
    await kit.settle();
    await kit.store.navigateTo("left", "/home/u/d/x");
    await kit.settle();
    expect(labels()).toEqual([
      ["d", "/home/u/d", false, true],
      ["x", "/home/u/d/x", true, true],
    ]);
    kit.store.setActivePane("right");
    tabs()[0].click();
    await shows(kit, "left", "/home/u/d");
    expect(kit.store.appStore.active).toBe("left");
    tabs()[1].dispatchEvent(mouse("auxclick", { button: 1 }));
    await kit.settle();
    expect(labels()).toEqual([["d", "/home/u/d", true, false]]);

    kit.pane().querySelector<HTMLButtonElement>(".tab-new")!.click();
    await kit.settle();
    tabs()[0].querySelector<HTMLButtonElement>(".tab-close")!.click();
    await kit.settle();
    expect(kit.store.appStore.activeTab.left).toBe(0);
    expect(tabs()).toHaveLength(1);
  });

  it("labels a tab without a folder with a dash", async () => {
    kit.store.setAppStore("tabs", "right", [kit.store.freshTab("")]);
    await kit.settle();
    expect(tabs("right")[0].querySelector(".tab-label")!.textContent).toBe("—");
  });
});

describe("filter bar", () => {
  const input = () => kit.pane().querySelector<HTMLInputElement>(".filter-input")!;
  const type = (text: string) => {
    input().value = text;
    input().dispatchEvent(new InputEvent("input", { bubbles: true }));
  };

  it("filters while typing; Escape and ✕ clear it; its keys stay in the field", async () => {
    await open("/home/u/d", ["apple", "banana", "cherry"]);
    const keys: string[] = [];
    const listener = (e: KeyboardEvent) => keys.push(e.key);
    window.addEventListener("keydown", listener);
    type("an");
    expect(kit.rows().map(kit.nameOf)).toEqual(["banana"]);
    expect(kit.pane().querySelector(".filter-clear")).not.toBeNull();
    input().dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    expect(kit.store.appStore.left.filter).toBe("");
    expect(kit.pane().querySelector(".filter-clear")).toBeNull();
    type("e");
    kit.pane().querySelector<HTMLButtonElement>(".filter-clear")!.click();
    expect([kit.store.appStore.left.filter, input().value, kit.rows().length]).toEqual(["", "", 3]);
    window.removeEventListener("keydown", listener);
    expect(keys).toEqual([]);
  });

  it("takes the focus with its text selected when asked, and opens the search when wired", async () => {
    await open("/home/u/d", []);
    type("abc");
    input().blur();
    kit.store.requestFilterFocus("right");
    expect(document.activeElement).not.toBe(input());
    kit.store.requestFilterFocus("left");
    expect(document.activeElement).toBe(input());
    expect([input().selectionStart, input().selectionEnd]).toEqual([0, 3]);

    const search = kit.pane().querySelector<HTMLButtonElement>(".filter-search")!;
    expect(search.disabled).toBe(true);
  });
});

describe("column header", () => {
  it("sorts by a click and shows the direction on the sorted column", async () => {
    await open("/home/u/d", ["b", "a"]);
    const cell = (key: string) => kit.pane().querySelector<HTMLElement>(`.col-header [data-sort='${key}']`)!;
    cell("name").click();
    expect([cell("name").textContent, kit.rows().map((r) => r.dataset.index + kit.nameOf(r))]).toEqual(["Name▼", ["0b", "1a"]]);
    cell("size").click();
    expect([cell("name").textContent, cell("size").textContent]).toEqual(["Name", "Size▲"]);
  });
});

describe("inline rename", () => {
  it("shows a field with the base name selected; Enter commits once, Escape cancels", async () => {
    kit.store.setAppStore("showHidden", true);
    await open("/home/u/d", ["a", "notes.tar.gz", ".profile"]);
    const commits: string[] = [];
    kit.parts.frameParts.commitInlineRename = (name) => {
      if (kit.store.appStore.editing) commits.push(name);
      kit.store.setAppStore("editing", null);
    };
    kit.store.setAppStore("editing", { pane: "left", idx: 2 });
    await kit.settle();
    const field = kit.pane().querySelector<HTMLInputElement>(".rename-input")!;
    expect([field.value, field.title, field.placeholder, document.activeElement === field]).toEqual(["notes.tar.gz", "Rename", "Name", true]);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 9]);
    expect(kit.rows().map((r) => r.draggable)).toEqual([true, true, false]);

    const reached: string[] = [];
    kit.row("a").parentElement!.addEventListener("click", () => reached.push("click"));
    field.dispatchEvent(mouse("click"));
    field.value = "n.txt";
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    field.dispatchEvent(new FocusEvent("blur"));
    await kit.settle();
    expect([commits, reached, kit.pane().querySelector(".rename-input")]).toEqual([["n.txt"], [], null]);

    kit.store.setAppStore("editing", { pane: "left", idx: 0 });
    await kit.settle();
    const dotted = kit.pane().querySelector<HTMLInputElement>(".rename-input")!;
    expect([dotted.selectionStart, dotted.selectionEnd]).toEqual([0, 8]); // ".profile" sorts first
    dotted.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    expect(kit.store.appStore.editing).toBeNull();
  });
});
