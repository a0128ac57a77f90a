import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, loadStoreWithFakeShell, type Store } from "./storeFakeShell";

let shell: FakeShell;
let S: Store;
let K: typeof import("./keyHandler");

beforeEach(async () => {
  ({ shell, store: S } = await loadStoreWithFakeShell());
  K = await import("./keyHandler");
  document.body.innerHTML = "";
  shell.folder("/d", ["sub/", "Tool.app/", "apple", "banana", "berry", "blue", "cherry"]);
  shell.folder("/d/sub", ["inner"]);
  shell.on("open_default", () => null);
  shell.on("quick_look", () => null);
  shell.on("clipboard_write_files", () => null);
  await S.navigateTo("left", "/d");
  await S.navigateTo("right", "/d");
  window.addEventListener("keydown", K.keyHandler);
});
afterEach(() => {
  window.removeEventListener("keydown", K.keyHandler);
  vi.useRealTimers();
});

/** Presses a key on `target` (the page body by default); answers whether its default was prevented. */
function press(key: string, init: KeyboardEventInit = {}, target: Element = document.body): boolean {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 5));
const left = () => S.appStore.left;
const names = () => left().entries.map((e) => e.name);
const listings = () => shell.callsOf("list_dir").length;

describe("keys are left alone", () => {
  const places: [string, () => Element][] = [
    ["in a text field", () => document.body.appendChild(document.createElement("input"))],
    ["in a text area", () => document.body.appendChild(document.createElement("textarea"))],
    [
      "in editable content",
      () => {
        const box = document.body.appendChild(document.createElement("div"));
        box.setAttribute("contenteditable", "true");
        return box.appendChild(document.createElement("span"));
      },
    ],
  ];

  it.each(places)("%s", (_, make) => {
    S.selectOnly("left", 2);
    expect(press("ArrowDown", {}, make())).toBe(false);
    expect(left().cursor).toBe(2);
  });

  it.each(["modal-backdrop", "search-overlay", "ctx-backdrop"])("while an element of class %s is open", (name) => {
    const layer = document.body.appendChild(document.createElement("div"));
    layer.className = name;
    S.selectOnly("left", 2);
    expect(press("ArrowDown")).toBe(false);
    expect(press("F1")).toBe(false);
    expect(left().cursor).toBe(2);
    expect(S.appStore.helpVisible).toBe(false);
  });

  it("Escape closes an open context menu as a press on its backdrop does", () => {
    const backdrop = document.body.appendChild(document.createElement("div"));
    backdrop.className = "ctx-backdrop";
    const presses: string[] = [];
    backdrop.addEventListener("mousedown", () => presses.push("backdrop"));
    S.setFilter("left", "b");
    expect(press("Escape")).toBe(true);
    expect(presses).toEqual(["backdrop"]);
    expect(left().filter).toBe("b");
  });
});

describe("keys of the active pane", () => {
  // key, modifiers, cursor before, folder after, cursor after, default prevented
  const moves: [string, string, KeyboardEventInit, number, string, number, boolean][] = [
    ["⌫ goes up", "Backspace", {}, 3, "/", 0, true],
    ["⌘↑ goes up", "ArrowUp", { ctrlKey: true }, 3, "/", 0, true],
    ["⌘⌫ does not go up: it is the delete key", "Backspace", { ctrlKey: true }, 3, "/d", 3, true],
    ["↑ moves the cursor up", "ArrowUp", {}, 3, "/d", 2, true],
    ["↑ stops at the first row", "ArrowUp", {}, 0, "/d", 0, true],
    ["↓ moves the cursor down", "ArrowDown", { shiftKey: true }, 3, "/d", 4, true],
    ["Page Down stops at the last row", "PageDown", {}, 3, "/d", 6, true],
    ["Page Up stops at the first row", "PageUp", {}, 3, "/d", 0, true],
    ["End goes to the last row", "End", {}, 1, "/d", 6, true],
    ["Home goes to the first row", "Home", {}, 5, "/d", 0, true],
  ];

  it.each(moves)("%s", async (_, key, init, before, folder, after, prevented) => {
    S.selectOnly("left", before);
    expect(press(key, init)).toBe(prevented);
    await settle();
    expect([left().cwd, left().cursor]).toEqual([folder, after]);
    if (folder === "/d") expect([...left().selected]).toEqual([left().entries[after].path]);
  });

  it("Tab makes the other pane active", () => {
    expect(press("Tab")).toBe(true);
    expect(S.appStore.active).toBe("right");
    press("ArrowDown");
    expect([S.appStore.right.cursor, left().cursor]).toEqual([1, 0]);
  });

  it("Enter opens a folder in the pane, a bundle and a file with their program", async () => {
    press("Enter");
    await settle();
    expect(left().cwd).toBe("/d/sub");
    await S.goBack("left");
    for (const name of ["Tool.app", "apple"]) {
      S.selectOnly("left", names().indexOf(name));
      expect(press("Enter")).toBe(true);
    }
    await settle();
    expect(left().cwd).toBe("/d");
    expect(shell.callsOf("open_default")).toEqual([{ path: "/d/Tool.app" }, { path: "/d/apple" }]);
  });

  it("Space and F3 show the cursor entry in the quick preview", () => {
    S.selectOnly("left", 3);
    expect([press(" "), press("F3")]).toEqual([true, true]);
    expect(shell.callsOf("quick_look")).toEqual([{ path: "/d/banana" }, { path: "/d/banana" }]);
  });

  it("Escape clears a filter, and only then keeps the key from its default", () => {
    S.setFilter("left", "err");
    expect(press("Escape")).toBe(true);
    expect([left().filter, names().length]).toEqual(["", 7]);
    expect(press("Escape")).toBe(false);
  });

  it("⌥ with a digit key opens a favourite by the key's place, not its character", () => {
    const opened: number[] = [];
    const record = (event: Event) => opened.push((event as CustomEvent<number>).detail);
    window.addEventListener("tandemix:open-favorite", record);
    try {
      expect(press("£", { altKey: true, code: "Digit3" })).toBe(true);
      press("£", { altKey: true, ctrlKey: true, code: "Digit3" });
      press("£", { altKey: true, metaKey: true, code: "Digit3" });
      press("0", { altKey: true, code: "Digit0" });
    } finally {
      window.removeEventListener("tandemix:open-favorite", record);
    }
    expect(opened).toEqual([2]);
  });

  it("/ asks the active pane's filter for the focus", () => {
    S.setActivePane("right");
    expect(press("/")).toBe(true);
    expect(S.filterFocusRequest()?.pane).toBe("right");
    press("/", { ctrlKey: true });
    expect(S.filterFocusRequest()?.n).toBe(1);
  });

  it("F1 shows and hides the help bar", () => {
    press("F1");
    expect(S.appStore.helpVisible).toBe(true);
    press("F1", { shiftKey: true });
    expect(S.appStore.helpVisible).toBe(false);
  });

  it("F5 copies and F6 moves to the other pane, with any modifier", async () => {
    const kinds: string[] = [];
    vi.spyOn(await import("../jobs/copyMove"), "copyMoveToOtherPane").mockImplementation(async (kind) => void kinds.push(kind));
    expect(press("F5")).toBe(true);
    expect(press("F6", { shiftKey: true })).toBe(true);
    expect(kinds).toEqual(["copy", "move"]);
  });
});

describe("keys of the file operations", () => {
  it("F2, F7, Ctrl+D, Ctrl+E and Ctrl+V start their flows; without Ctrl the letters do not", async () => {
    const files = await import("../browse/fileFlows");
    const calls: string[] = [];
    vi.spyOn(files, "startInlineRename").mockImplementation(() => void calls.push("rename"));
    vi.spyOn(files, "createFolderPrompt").mockImplementation(async () => void calls.push("folder"));
    vi.spyOn(files, "duplicateSelection").mockImplementation(async () => void calls.push("duplicate"));
    vi.spyOn(files, "zipOrExtract").mockImplementation(async () => void calls.push("zip"));
    vi.spyOn(files, "pasteFromClipboard").mockImplementation(async (pane) => void calls.push(`paste ${pane}`));
    expect([press("F2"), press("F7"), press("d", { ctrlKey: true }), press("e", { ctrlKey: true }), press("v", { ctrlKey: true })]).toEqual([
      true, true, true, true, true,
    ]);
    press("d");
    press("v", { metaKey: true });
    expect(calls).toEqual(["rename", "folder", "duplicate", "zip", "paste left"]);
  });
});

describe("keys with ⌘", () => {
  it("Ctrl+T opens a tab at the pane's folder and Super+T a terminal in it, as their bars say", async () => {
    shell.on("open_terminal", () => null);
    S.selectOnly("left", 2);
    S.setActivePane("right");
    await S.navigateTo("right", "/d/sub");
    expect(press("t", { metaKey: true })).toBe(true);
    press("T", { metaKey: true, shiftKey: true });
    press("t", { metaKey: true, altKey: true });
    expect(shell.callsOf("open_terminal")).toEqual([{ path: "/d/sub" }, { path: "/d/sub" }]);
    expect([S.appStore.tabs.left.length, S.appStore.tabs.right.length, left().cursor]).toEqual([1, 1, 2]);
    S.setActivePane("left");
    expect(press("t", { ctrlKey: true })).toBe(true);
    await settle();
    expect(S.appStore.tabs.left.map((t) => t.cwd)).toEqual(["/d", "/d"]);
    expect(S.appStore.activeTab.left).toBe(1);
  });

  it("⌘1 switches to the first tab, ⌘9 to none, ⌘w closes the active tab", async () => {
    await S.newTab("left", "/d/sub");
    press("9", { ctrlKey: true });
    expect(S.appStore.activeTab.left).toBe(1);
    press("1", { ctrlKey: true });
    await settle();
    expect([S.appStore.activeTab.left, left().cwd]).toEqual([0, "/d"]);
    expect(press("w", { ctrlKey: true })).toBe(true);
    await settle();
    expect([S.appStore.tabs.left.length, left().cwd]).toEqual([1, "/d/sub"]);
  });

  // key, modifiers, list_dir calls it causes, default prevented
  const reloads: [string, string, KeyboardEventInit, number, boolean][] = [
    ["⌘⇧r reloads", "r", { ctrlKey: true, shiftKey: true }, 1, true],
    ["⌘R reloads", "R", { ctrlKey: true, shiftKey: true }, 1, true],
    ["⌘r is the batch rename's, not a reload", "r", { ctrlKey: true }, 0, true],
  ];

  it.each(reloads)("%s", async (_, key, init, count, prevented) => {
    const before = listings();
    expect(press(key, init)).toBe(prevented);
    await settle();
    expect(listings() - before).toBe(count);
  });

  it("⌘i toggles the preview and ⌘⌥i does not", () => {
    expect(press("i", { ctrlKey: true })).toBe(true);
    expect(S.appStore.previewVisible).toBe(true);
    press("i", { ctrlKey: true, altKey: true });
    expect(S.appStore.previewVisible).toBe(true);
    press("I", { ctrlKey: true, shiftKey: true });
    expect(S.appStore.previewVisible).toBe(false);
  });

  it("⌘b toggles the sidebar and ⌘. the hidden files, listing both panes again", async () => {
    press("b", { ctrlKey: true });
    expect(S.appStore.sidebarVisible).toBe(false);
    const before = listings();
    press(".", { ctrlKey: true });
    await settle();
    expect([S.appStore.showHidden, listings() - before]).toEqual([true, 2]);
  });

  it("⌘c puts the selection in list order on the clipboard, else the cursor entry", async () => {
    S.selectOnly("left", 5);
    S.toggleSelect("left", 3);
    press("c", { ctrlKey: true });
    S.setAppStore("left", { selected: new Set(), cursor: 6 });
    press("C", { ctrlKey: true, shiftKey: true });
    await settle();
    expect(shell.callsOf("clipboard_write_files")).toEqual([{ paths: ["/d/banana", "/d/blue"] }, { paths: ["/d/cherry"] }]);
  });

  it("a clipboard that refuses is only logged", async () => {
    shell.on("clipboard_write_files", () => {
      throw "no clipboard";
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    press("c", { ctrlKey: true });
    await settle();
    expect(logged).toHaveBeenCalledWith("clipboardWriteFiles failed", "no clipboard");
    logged.mockRestore();
  });

  it("⌘f and ⌘⇧f open the search, ⌘⌥i the properties of the cursor entry", async () => {
    const seen: string[] = [];
    vi.spyOn(await import("../browse/search"), "openSearch").mockImplementation(() => void seen.push("search"));
    vi.spyOn(await import("../browse/properties"), "openProperties").mockImplementation(async (path) => void seen.push(`properties ${path}`));
    expect(press("f", { ctrlKey: true })).toBe(true);
    expect(press("F", { ctrlKey: true, shiftKey: true })).toBe(true);
    S.selectOnly("left", 3);
    expect(press("i", { ctrlKey: true, altKey: true })).toBe(true);
    S.setActivePane("right");
    S.selectOnly("right", 6);
    press("I", { ctrlKey: true, altKey: true, shiftKey: true });
    expect(seen).toEqual(["search", "search", "properties /d/banana", "properties /d/cherry"]);
    expect(S.appStore.previewVisible).toBe(false);
  });

  it("a ⌘ key without a row keeps its default for the application menu", () => {
    for (const key of ["n", "q", "z"]) expect(press(key, { ctrlKey: true })).toBe(false);
    expect(left().cursor).toBe(0);
  });
});

describe("type-ahead", () => {
  beforeEach(async () => {
    shell.folder("/t", ["apple", "banana", "berry", "blue", "cherry"]);
    await S.navigateTo("left", "/t");
    vi.useFakeTimers();
  });

  const typed = (text: string, gap = 100) => {
    const cursors: number[] = [];
    for (const character of text) {
      expect(press(character, { shiftKey: character !== character.toLowerCase() })).toBe(false);
      cursors.push(left().cursor);
      vi.advanceTimersByTime(gap);
    }
    return cursors;
  };

  it("the same letter within 800 ms steps through its names from the cursor and wraps", () => {
    S.selectOnly("left", 2);
    expect(typed("bbb", 700)).toEqual([2, 3, 1]);
  });

  it("after a pause of a second the next letter searches again from the cursor", () => {
    S.selectOnly("left", 2);
    typed("bb");
    vi.advanceTimersByTime(1000);
    expect(typed("BE")).toEqual([3, 2]);
  });

  it("letters typed quickly form a prefix; no match changes nothing", () => {
    expect(typed("ch")).toEqual([4, 4]);
    vi.advanceTimersByTime(1000);
    expect(typed("x")).toEqual([4]);
    expect([...left().selected]).toEqual(["/t/cherry"]);
  });

  it("letters with ⌥ or ⌃ and a space do not search", () => {
    press("b", { altKey: true });
    press("b", { metaKey: true });
    press(" ");
    expect(left().cursor).toBe(0);
  });
});
