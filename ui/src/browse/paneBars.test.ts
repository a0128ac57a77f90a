// The bars above a pane's rows in jsdom: the path bar, the tab bar, the filter bar and the column
// header; and the in-place rename field of a row.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPaneKit, mouse, shows, type PaneKit } from "./paneTestKit";

let kit: PaneKit;
const open = (path: string, entries: string[]) => kit.open(path, entries);

beforeEach(async () => {
  kit = await createPaneKit();
  await kit.mount();
});
afterEach(() => kit.dispose());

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

  it("takes the focus with its text selected when asked, and opens the search", async () => {
    await open("/home/u/d", []);
    type("abc");
    input().blur();
    kit.store.requestFilterFocus("right");
    expect(document.activeElement).not.toBe(input());
    kit.store.requestFilterFocus("left");
    expect(document.activeElement).toBe(input());
    expect([input().selectionStart, input().selectionEnd]).toEqual([0, 3]);

    const openSearch = vi.spyOn(await import("./search"), "openSearch").mockImplementation(() => {});
    kit.store.setActivePane("right");
    kit.pane().querySelector<HTMLButtonElement>(".filter-search")!.click();
    expect([openSearch.mock.calls.length, kit.store.appStore.active]).toEqual([1, "left"]);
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
    vi.spyOn(await import("./fileFlows"), "commitInlineRename").mockImplementation(async (name) => {
      if (kit.store.appStore.editing) commits.push(name);
      kit.store.setAppStore("editing", null);
    });
    kit.store.setAppStore("editing", { pane: "left", idx: 2, path: "/home/u/d/notes.tar.gz" });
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

    kit.store.setAppStore("editing", { pane: "left", idx: 0, path: "/home/u/d/.profile" });
    await kit.settle();
    const dotted = kit.pane().querySelector<HTMLInputElement>(".rename-input")!;
    expect([dotted.selectionStart, dotted.selectionEnd]).toEqual([0, 8]); // ".profile" sorts first
    dotted.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    expect(kit.store.appStore.editing).toBeNull();
  });
});
