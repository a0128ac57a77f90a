// The search overlay in jsdom with fake timers: one call per pause in typing, only the newest
// answer shown, and a hit opens its folder with the hit selected.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { entry, loadStoreWithFakeShell, type FakeShell, type Store } from "../frame/storeFakeShell";
import type { DirEntry } from "../frame/storeTypes";

let shell: FakeShell;
let store: Store;
let search: typeof import("./search");
let dispose = () => {};

const overlay = () => document.querySelector<HTMLElement>(".search-overlay");
const input = () => overlay()!.querySelector<HTMLInputElement>(".search-input")!;
const info = () => overlay()!.querySelector(".search-info")!.textContent;
const rows = () =>
  [...overlay()!.querySelectorAll(".search-row")].map((r) => [
    r.querySelector(".search-name")!.textContent,
    r.querySelector(".search-path")!.textContent,
  ]);
const settle = async () => {
  for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0);
};
const type = (text: string) => {
  input().value = text;
  input().dispatchEvent(new InputEvent("input", { bubbles: true }));
};
/** Types the text and lets the pause before the search pass. */
const searchFor = async (text: string) => {
  type(text);
  await vi.advanceTimersByTimeAsync(250);
  await settle();
};
const key = (name: string) =>
  input().dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));

function hits(paths: string[], skipped = 0): { entries: DirEntry[]; skipped: number } {
  return { entries: paths.map((p) => entry(p, { isDir: p.endsWith("/d") })), skipped };
}

beforeEach(async () => {
  vi.useFakeTimers();
  ({ shell, store } = await loadStoreWithFakeShell());
  (await import("../i18n")).setLanguage("de");
  shell.folder("/home/u/docs", ["a.pdf", "b.PDF", "sub/"]);
  await store.navigateTo("left", "/home/u/docs");
  search = await import("./search");
  const web = await import("solid-js/web");
  const { SearchOverlay } = await import("./SearchOverlay");
  document.body.innerHTML = "";
  dispose = web.render(() => web.createComponent(SearchOverlay, {}), document.body);
});
afterEach(() => {
  dispose();
  vi.useRealTimers();
});

async function open() {
  search.openSearch();
  await settle();
}

describe("search overlay", () => {
  it("is closed at start and opens focused, naming the active pane's folder", async () => {
    expect(overlay()).toBeNull();
    await open();
    expect(overlay()!.querySelector(".search-header span")!.textContent).toBe("Rekursive Suche in: /home/u/docs");
    expect(document.activeElement).toBe(input());
    expect(input().placeholder).toBe("Dateiname – Platzhalter * und ? erlaubt");
  });

  it("searches once 250 ms after the last key, trimmed, never for blanks alone", async () => {
    shell.on("search_in_dir", () => hits(["/home/u/docs/a.pdf"]));
    await open();
    type("r");
    await vi.advanceTimersByTimeAsync(100);
    type("re");
    await vi.advanceTimersByTimeAsync(100);
    type(" rep ");
    await vi.advanceTimersByTimeAsync(249);
    expect(shell.callsOf("search_in_dir")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(shell.callsOf("search_in_dir")).toEqual([
      { root: "/home/u/docs", query: "rep", showHidden: false, maxResults: 1000 },
    ]);
    expect(info()).toBe("1 Treffer");
    type("   ");
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.callsOf("search_in_dir")).toHaveLength(1);
    expect([info(), rows()]).toEqual(["", []]);
  });

  it("shows the hits with their folders, the maximum and the skipped count", async () => {
    shell.on("search_in_dir", () => hits(["/home/u/docs/a.pdf", "/home/u/d", "/x.pdf"], 2));
    await open();
    await searchFor("pdf");
    expect(rows()).toEqual([
      ["📄 a.pdf", "/home/u/docs"],
      ["📁 d", "/home/u"],
      ["📄 x.pdf", "/"],
    ]);
    expect(info()).toBe("3 Treffer · 2 nicht lesbar übersprungen");
    shell.on("search_in_dir", () => hits(Array.from({ length: 1000 }, (_, i) => `/home/u/docs/f${i}`)));
    await searchFor("f");
    expect(info()).toBe("1000 Treffer (max)");
    shell.on("search_in_dir", () => {
      throw "/gone: IO error for operation on /gone: No such file or directory (os error 2)";
    });
    await searchFor("g");
    expect(info()).toBe("Fehler: /gone: IO error for operation on /gone: No such file or directory (os error 2)");
  });

  it("shows the searching line while a search runs and drops an answer that a newer search overtook", async () => {
    shell.on("search_in_dir", (args) => hits([`/home/u/docs/${args.query}.pdf`]));
    const gate = shell.hold("search_in_dir", (args) => args.query === "old");
    await open();
    type("old");
    await vi.advanceTimersByTimeAsync(250);
    await gate.reached();
    expect(info()).toBe("Suche läuft …");
    await searchFor("new");
    expect(rows()).toEqual([["📄 new.pdf", "/home/u/docs"]]);
    gate.releaseAll();
    await settle();
    expect([rows(), info()]).toEqual([[["📄 new.pdf", "/home/u/docs"]], "1 Treffer"]);
  });

  it("opens the first hit on Enter in its folder, selected alone", async () => {
    shell.on("search_in_dir", () => hits(["/home/u/docs/sub/deep.txt", "/home/u/docs/a.pdf"]));
    shell.folder("/home/u/docs/sub", ["deep.txt", "other.txt"]);
    await open();
    store.setActivePane("left");
    await searchFor("x");
    store.setActivePane("right");
    key("Enter");
    await settle();
    expect(overlay()).toBeNull();
    expect(store.appStore.active).toBe("left");
    expect(store.appStore.left.cwd).toBe("/home/u/docs/sub");
    expect([...store.appStore.left.selected]).toEqual(["/home/u/docs/sub/deep.txt"]);
  });

  it("opens a clicked hit's folder even when the hit is not listed there", async () => {
    shell.on("search_in_dir", () => hits(["/home/u/docs/.hidden"]));
    await open();
    await searchFor("hidden");
    overlay()!.querySelector<HTMLElement>(".search-row")!.click();
    await settle();
    expect([store.appStore.left.cwd, store.appStore.left.selected.size, overlay()]).toEqual(["/home/u/docs", 0, null]);
  });

  it("closes on Escape, on ×, and on the backdrop but not inside the dialog, forgetting everything", async () => {
    shell.on("search_in_dir", () => hits(["/home/u/docs/a.pdf"]));
    await open();
    await searchFor("a");
    key("Escape");
    await settle();
    expect(overlay()).toBeNull();
    await open();
    expect([input().value, rows(), info()]).toEqual(["", [], ""]);
    overlay()!.querySelector(".search-dialog")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await settle();
    expect(overlay()).not.toBeNull();
    overlay()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await settle();
    expect(overlay()).toBeNull();
    await open();
    type("late");
    overlay()!.querySelector<HTMLButtonElement>(".search-close")!.click();
    await vi.advanceTimersByTimeAsync(1000);
    expect(overlay()).toBeNull();
    expect(shell.callsOf("search_in_dir").map((a) => a.query)).toEqual(["a"]);
  });
});

describe("parentDir", () => {
  it.each([
    ["/a/b/c.txt", "/a/b"],
    ["/a", "/"],
    ["a", "/"],
    ["/", "/"],
    ["a/b", "a"],
  ])("of %s is %s", (path, parent) => {
    expect(search.parentDir(path)).toBe(parent);
  });
});
