// The status, function-key and help bars in jsdom over a fake shell: counts and sizes of the
// active pane, the buttons' operations, and the shortcut list.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadStoreWithFakeShell, type FakeShell, type Store } from "../frame/storeFakeShell";
import { statusSizeText } from "./statusText";

let shell: FakeShell;
let store: Store;
let i18n: typeof import("../i18n");
let dispose = () => {};

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};

async function mountBars(language: "de" | "en" = "en") {
  ({ shell, store } = await loadStoreWithFakeShell());
  i18n = await import("../i18n");
  i18n.setLanguage(language);
  const web = await import("solid-js/web");
  const { StatusBar } = await import("./StatusBar");
  const { FunctionKeyBar } = await import("./FunctionKeyBar");
  const { HelpBar } = await import("./HelpBar");
  document.body.innerHTML = "";
  const root = document.createElement("div");
  document.body.appendChild(root);
  dispose = web.render(
    () => [web.createComponent(StatusBar, {}), web.createComponent(FunctionKeyBar, {}), web.createComponent(HelpBar, {})],
    root,
  );
  shell.folder("/home/u/work", ["sub/", "a.txt", "b.txt", ".hidden"]);
  shell.folders.get("/home/u/work")!.forEach((e) => (e.size = e.name === "a.txt" ? 1000 : e.name === "b.txt" ? 600 : e.isDir ? 4096 : 5));
  shell.folder("/home/u/empty", []);
}

const status = () => document.querySelector(".statusbar")!.textContent;
const right = () => document.querySelector(".status-right")!.textContent;
const buttons = () => [...document.querySelectorAll<HTMLButtonElement>(".fnbar .fn-btn")];
const button = (key: string) => document.querySelector<HTMLButtonElement>(`.fn-btn[data-key='${key}']`)!;

afterEach(() => {
  dispose();
  vi.restoreAllMocks();
});

describe("status bar", () => {
  beforeEach(() => mountBars());

  it("counts the shown entries and the selected ones with the bytes of the selected files", async () => {
    await store.navigateTo("left", "/home/u/empty");
    expect(status()).toBe("0 itemsActive: left \u00B7 hidden: off");
    await store.navigateTo("left", "/home/u/work");
    expect(document.querySelector(".statusbar > span")!.textContent).toBe("3 items");
    store.selectOnly("left", 0);
    store.toggleSelect("left", 1);
    store.toggleSelect("left", 2);
    expect(document.querySelector(".statusbar > span")!.textContent).toBe("3 items \u00B7 3 selected (1.6 KB)");
    store.setFilter("left", "a");
    expect(document.querySelector(".statusbar > span")!.textContent).toBe("1 items \u00B7 1 selected (1000 B)");
    store.setFilter("left", "");
    await store.toggleHidden();
    // The reload keeps the selection by path.
    expect([document.querySelector(".statusbar > span")!.textContent, right()]).toEqual([
      "4 items \u00B7 1 selected (1000 B)",
      "Active: left \u00B7 hidden: on",
    ]);
  });

  it("follows the active pane", async () => {
    await store.navigateTo("left", "/home/u/work");
    await store.navigateTo("right", "/home/u/empty");
    store.setActivePane("right");
    expect(status()).toBe("0 itemsActive: right \u00B7 hidden: off");
    i18n.setLanguage("de");
    expect(status()).toBe("0 EinträgeAktiv: rechts \u00B7 versteckt: aus");
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [15360, "15 KB"],
    [1048576, "1.0 MB"],
    [1.5 * 1024 ** 4, "1.5 TB"],
    [2048 * 1024 ** 4, "2048 TB"],
  ])("writes %d bytes as %s", (bytes, text) => {
    expect(statusSizeText(bytes)).toBe(text);
  });
});

describe("function-key bar", () => {
  beforeEach(async () => {
    await mountBars();
    await store.navigateTo("left", "/home/u/work");
    await store.navigateTo("right", "/home/u/empty");
  });

  it("shows eleven buttons with their keys, labels and tooltips", () => {
    expect(buttons().map((b) => [b.querySelector("b")!.textContent, b.textContent, b.title])).toEqual([
      ["F1", "F1 Help", "Help / shortcuts (F1)"],
      ["F2", "F2 Rename", "Rename (F2)"],
      ["F3", "F3 Preview", "Quick Look (F3 / Space)"],
      ["F5", "F5 Copy", "Copy to other pane (F5)"],
      ["F6", "F6 Move", "Move to other pane (F6)"],
      ["F7", "F7 New folder", "New folder (F7)"],
      ["F8", "F8 Delete", "Move to Trash (F8 / Shift+F8 no prompt)"],
      ["Ctrl+E", "Ctrl+E ZIP", "ZIP pack / unpack (Ctrl+E)"],
      ["Ctrl+Shift+R", "Ctrl+Shift+R Refresh", "Refresh (Ctrl+Shift+R)"],
      ["Super+T", "Super+T Terminal", "Open Terminal here"],
      ["Ctrl+.", "Ctrl+. Hidden", "Hidden files (Ctrl+.)"],
    ]);
    expect(buttons().filter((b) => b.classList.contains("danger")).map((b) => b.dataset.key)).toEqual(["F8"]);
  });

  it("starts the flows: delete with or without Shift, copy and move, rename, new folder, ZIP", async () => {
    const calls: unknown[][] = [];
    const record = (module: object, flow: string, name: string) =>
      vi.spyOn(module as Record<string, (...args: unknown[]) => unknown>, flow).mockImplementation((...args: unknown[]) => void calls.push([name, ...args]));
    const deletes = await import("./deleteFlow");
    const files = await import("./fileFlows");
    record(deletes, "deleteSelection", "delete");
    record(await import("../jobs/copyMove"), "copyMoveToOtherPane", "copyMove");
    record(files, "startInlineRename", "rename");
    record(files, "createFolderPrompt", "newFolder");
    record(files, "zipOrExtract", "zip");
    expect(buttons().map((b) => b.disabled)).toEqual(Array(11).fill(false));
    button("F8").dispatchEvent(new MouseEvent("click", { bubbles: true }));
    button("F8").dispatchEvent(new MouseEvent("click", { bubbles: true, shiftKey: true }));
    for (const key of ["F5", "F6", "F2", "F7", "⌘E"]) button(key).click();
    await settle();
    expect(calls).toEqual([["delete", false], ["delete", true], ["copyMove", "copy"], ["copyMove", "move"], ["rename"], ["newFolder"], ["zip"]]);
  });

  it("shows Quick Look for the first selected entry in list order, not the cursor's", async () => {
    shell.on("quick_look", () => {
      throw "Command quick_look is not available yet";
    });
    store.selectOnly("left", 1);
    store.toggleSelect("left", 2);
    expect(store.appStore.left.cursor).toBe(2);
    button("F3").click();
    await settle();
    expect(shell.callsOf("quick_look")).toEqual([{ path: "/home/u/work/a.txt" }]);
  });

  it("opens a terminal in the active pane's folder, and none without a folder", async () => {
    shell.on("open_terminal", () => null);
    button("⌃T").click();
    store.setActivePane("right");
    button("⌃T").click();
    store.setAppStore("right", "cwd", "");
    button("⌃T").click();
    await settle();
    expect(shell.callsOf("open_terminal")).toEqual([{ path: "/home/u/work" }, { path: "/home/u/empty" }]);
  });

  it("toggles the help bar and hidden files and reloads the active pane", async () => {
    button("F1").click();
    expect(store.appStore.helpVisible).toBe(true);
    const lists = shell.callsOf("list_dir").length;
    button("⌘⇧R").click();
    await settle();
    expect(shell.callsOf("list_dir").slice(lists)).toEqual([{ path: "/home/u/work", showHidden: false }]);
    button("⌘.").click();
    await settle();
    expect(store.appStore.showHidden).toBe(true);
  });
});

describe("help bar", () => {
  const items = () => [...document.querySelectorAll(".helpbar .help-item")].map((e) => [e.querySelector("kbd")!.textContent, e.textContent]);

  it("shows the 22 shortcuts while switched on", async () => {
    await mountBars();
    expect(document.querySelector(".helpbar")).toBeNull();
    store.toggleHelpBar();
    expect(items()).toHaveLength(22);
    expect(items().slice(0, 10)).toEqual([
      ["F1", "F1 Toggle help"],
      ["F2 / Ctrl+R", "F2 / Ctrl+R Rename"],
      ["F3 / Space", "F3 / Space Quick Look"],
      ["F5", "F5 Copy"],
      ["F6", "F6 Move"],
      ["F7", "F7 New folder"],
      ["F8 / Ctrl+⌫", "F8 / Ctrl+⌫ Delete (Shift no prompt)"],
      ["Tab", "Tab Switch pane"],
      ["↵", "↵ Open"],
      ["⌫", "⌫ Go up one level"],
    ]);
    expect(items().slice(10).map(([keys]) => keys)).toEqual(["Ctrl+N", "Ctrl+T", "Ctrl+W", "Ctrl+1…9", "Ctrl+B", "Ctrl+K", "Ctrl+I", "Ctrl+.", "Ctrl+Shift+R", "Ctrl+F", "Ctrl+E", "/"]);
    store.toggleHelpBar();
    expect(document.querySelector(".helpbar")).toBeNull();
  });

  it("names the space bar in German", async () => {
    await mountBars("de");
    store.toggleHelpBar();
    expect(items()[2]).toEqual(["F3 / Leer", "F3 / Leer Schnellansicht"]);
    expect(items()[6][0]).toBe("F8 / Strg+⌫");
  });
});
