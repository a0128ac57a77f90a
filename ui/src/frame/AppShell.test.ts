// The frame in jsdom over a fake shell: start-up order and failures, the program's events, the
// Dock badge, the toolbar, the file panes' places and the teardown.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeEvents } from "./frameFakeEvents";
import { loadStoreWithFakeShell, type FakeShell } from "./storeFakeShell";

let shell: FakeShell;
let events: FakeEvents;
let log: string[];
let store: typeof import("./store");
let i18n: typeof import("../i18n");
let theme: typeof import("./theme");
let dispose: (() => void) | undefined;

async function loadFrame() {
  vi.resetModules();
  localStorage.clear();
  document.body.innerHTML = "";
  ({ shell, store } = await loadStoreWithFakeShell());
  log = [];
  events = new FakeEvents(log);
  const transport = await import("./shell");
  transport.setShellForTests({
    invoke: (name, args) => {
      log.push(name);
      return shell.invoke(name, args);
    },
    listen: events.listen,
  });
  i18n = await import("../i18n");
  theme = await import("./theme");
  i18n.setLanguage("de");
}

async function mount() {
  const web = await import("solid-js/web");
  const { AppShell } = await import("./AppShell");
  const root = document.createElement("div");
  root.id = "root";
  document.body.appendChild(root);
  dispose = web.render(() => web.createComponent(AppShell, {}), root);
}

const startedUp = () => vi.waitFor(() => expect(log).toContain("set_menu_language"));
const listens = () => log.filter((entry) => entry.startsWith("listen ")).map((entry) => entry.slice(7));
const buttons = () => [...document.querySelectorAll<HTMLButtonElement>(".toolbar .tb-glyph")];

// The frame draws every view of the page: the first load compiles them all, which would take its
// time out of the first test's.
beforeAll(() => import("./AppShell"), 60_000);
beforeEach(loadFrame);
afterEach(() => {
  dispose?.();
  dispose = undefined;
  vi.useRealTimers();
});

describe("start-up", () => {
  it("listens in order, reads home before opening the panes and tells the menus the language last", async () => {
    await mount();
    await startedUp();
    // The window geometry and the promised drops are set up alongside, before the sequence listens.
    const alongside = ["shell://resized", "shell://moved", "tandemix://promise-drop"];
    expect(listens().filter((event) => alongside.includes(event)).sort()).toEqual([...alongside].sort());
    for (const event of ["shell://resized", "tandemix://promise-drop"]) {
      expect(listens().indexOf(event)).toBeLessThan(listens().indexOf("job-progress"));
    }
    expect(listens().filter((event) => !alongside.includes(event))).toEqual([
      "job-progress",
      "network-paths-deleted",
      "pane-changed",
      "shell://drag-enter",
      "shell://drag-over",
      "shell://drag-leave",
      "shell://drop",
      "tandemix://theme",
      "tandemix://lang",
      "tandemix://help",
      "tandemix://check-updates",
    ]);
    const at = (entry: string) => log.indexOf(entry);
    // The sidebar asks for home too, for its places; the sequence's own question is the last.
    const home = log.lastIndexOf("home_dir");
    expect(at("listen shell://drop")).toBeLessThan(home);
    expect(home).toBeLessThan(at("list_dir"));
    expect(log.lastIndexOf("list_dir")).toBeLessThan(at("listen tandemix://theme"));
    expect(shell.callsOf("set_menu_language").at(-1)).toEqual({ lang: "de" });
  });

  it("opens both panes at home and makes the left one active without a saved workspace", async () => {
    store.setActivePane("right");
    await mount();
    await startedUp();
    expect([store.appStore.left.cwd, store.appStore.right.cwd, store.appStore.active]).toEqual(["/home/u", "/home/u", "left"]);
    const places = [...document.querySelectorAll(".panes > .pane .tab.active")].map((e) => e.getAttribute("title"));
    expect(places).toEqual(["/home/u", "/home/u"]);
  });

  it("opens a saved workspace's folders and its active side, and saves it again after 300 ms", async () => {
    shell.folder("/home/u/docs", ["a.txt"]);
    const tab = (cwd: string) => ({ cwd, history: [cwd], historyIndex: 0, sortKey: "size", sortDir: "desc", filter: "" });
    const saved = { version: 1, active: "right", panes: { left: { activeTab: 0, tabs: [tab("/home/u/docs")] }, right: { activeTab: 0, tabs: [tab("/gone/x")] } } };
    localStorage.setItem("tandemix:v1", JSON.stringify(saved));
    await mount();
    await startedUp();
    expect([store.appStore.left.cwd, store.appStore.right.cwd, store.appStore.active]).toEqual(["/home/u/docs", "/", "right"]);
    expect(store.appStore.left).toMatchObject({ sortKey: "size", sortDir: "desc" });
    await vi.waitFor(() => expect(JSON.parse(localStorage.getItem("tandemix:v1")!).panes.right.tabs[0].cwd).toBe("/"));
  });

  // what fails, the text the error dialog shows
  const failures: [string, (s: FakeShell, e: FakeEvents) => void, string, string][] = [
    ["home_dir", (s) => s.on("home_dir", () => { throw "err.path.forbidden\u001f/home/u"; }), "/", "Unerlaubter Pfad: /home/u"],
    ["a listen", (_, e) => e.refused.add("job-progress"), "/home/u", "listen refused: job-progress"],
  ];

  it.each(failures)("goes on after a failed %s and shows its error once", async (_, fail, panesAt, message) => {
    fail(shell, events);
    await mount();
    await startedUp();
    expect(listens()).toContain("tandemix://check-updates");
    expect([store.appStore.left.cwd, store.appStore.right.cwd]).toEqual([panesAt, panesAt]);
    const dialogs = [...document.querySelectorAll(".modal")];
    expect(dialogs).toHaveLength(1);
    expect(dialogs[0].textContent).toContain(message);
  });
});

describe("events of the program", () => {
  const job = { id: "j1", kind: "copy" as const, done: 0, total: 10, filesDone: 0, current: "" };
  const progress = { jobId: "j1", done: 3, total: 10, filesDone: 2, current: "/home/u/a", transferPercent: 40, indeterminate: false };

  // report, the job afterwards
  const reports: [string, object, unknown][] = [
    ["own job", progress, { ...job, done: 3, filesDone: 2, current: "/home/u/a", transferPercent: 40, indeterminate: false }],
    ["own job finished", { ...progress, finished: true }, null],
    ["another job", { ...progress, jobId: "j2" }, job],
    ["another job finished", { ...progress, jobId: "j2", finished: true }, job],
  ];

  it.each(reports)("job-progress for the %s", async (_, report, expected) => {
    await mount();
    await startedUp();
    store.setAppStore("job", { ...job });
    events.emit("job-progress", report);
    expect(store.appStore.job === null ? null : { ...store.appStore.job }).toEqual(expected);
  });

  it("sends the Dock badge only on a change, cleared once at start", async () => {
    await mount();
    await startedUp();
    const steps: [typeof job | null][] = [[{ ...job, total: 0 }], [{ ...job, done: 3 }], [{ ...job, done: 3 }], [null], [null]];
    for (const [state] of steps) store.setAppStore("job", state);
    expect(shell.callsOf("set_dock_badge").map((args) => args.label)).toEqual([null, "…", "3/10", null]);
  });

  it("reloads a changed pane once, 150 ms after the last report, and not after it was left", async () => {
    shell.folder("/home/u/other", []);
    await mount();
    await startedUp();
    vi.useFakeTimers();
    const listings = () => shell.callsOf("list_dir").map((args) => args.path);
    const before = listings().length;
    for (let i = 0; i < 3; i++) {
      events.emit("pane-changed", { paneId: "left", path: "/home/u" });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(listings().length).toBe(before);
    await vi.advanceTimersByTimeAsync(60);
    expect(listings().slice(before)).toEqual(["/home/u"]);

    events.emit("pane-changed", { paneId: "right", path: "/home/u/elsewhere" });
    events.emit("pane-changed", { paneId: "right", path: "/home/u" });
    await store.navigateTo("right", "/home/u/other");
    const afterLeaving = listings().length;
    await vi.advanceTimersByTimeAsync(500);
    expect(listings().length).toBe(afterLeaving);
    expect(store.appStore.left.cwd).toBe("/home/u");
  });

  it("keeps the two panes' timers apart", async () => {
    await mount();
    await startedUp();
    vi.useFakeTimers();
    const before = shell.callsOf("list_dir").length;
    events.emit("pane-changed", { paneId: "left", path: "/home/u" });
    await vi.advanceTimersByTimeAsync(100);
    events.emit("pane-changed", { paneId: "right", path: "/home/u" });
    await vi.advanceTimersByTimeAsync(50);
    expect(shell.callsOf("list_dir").length).toBe(before + 1);
    await vi.advanceTimersByTimeAsync(100);
    expect(shell.callsOf("list_dir").length).toBe(before + 2);
  });

  it("takes theme and language from the menus, ignoring unknown values", async () => {
    await mount();
    await startedUp();
    theme.setTheme("dark");
    events.emit("tandemix://theme", "blue");
    expect(theme.themeSetting()).toBe("dark");
    events.emit("tandemix://theme", "light");
    expect([theme.themeSetting(), document.documentElement.getAttribute("data-theme")]).toEqual(["light", "light"]);

    events.emit("tandemix://lang", "fr");
    expect(i18n.languageSetting()).toBe("de");
    events.emit("tandemix://lang", "en");
    expect([i18n.languageSetting(), document.documentElement.lang]).toEqual(["en", "en"]);
    expect(shell.callsOf("set_menu_language").at(-1)).toEqual({ lang: "en" });
    expect(buttons()[0].title).toBe("Sidebar (Ctrl+B)");
  });

  it("calls the help and the update check from the menus", async () => {
    const calls: string[] = [];
    vi.spyOn(await import("./info/infoState"), "openHelp").mockImplementation(() => void calls.push("help"));
    vi.spyOn(await import("./update"), "checkForUpdates").mockImplementation(async (manual) => void calls.push(`updates ${manual}`));
    await mount();
    await startedUp();
    events.emit("tandemix://help", null);
    events.emit("tandemix://check-updates", null);
    expect(calls).toEqual(["help", "updates true"]);
  });
});

describe("toolbar", () => {
  it("draws the eighteen buttons with their titles, the sync centre between spacer and theme", async () => {
    await mount();
    await startedUp();
    expect(buttons().map((b) => b.title)).toEqual([
      "Sidebar (Strg+B)",
      "Vorschau (Strg+I)",
      "Aktualisieren (Strg+Umschalt+R)",
      "Letzte Löschung rückgängig (Strg+Z)",
      "Versteckte Dateien anzeigen (Strg+.)",
      "Terminal hier öffnen",
      "Erweiterte Ansicht (Spalten)",
      "Vergleichs-Modus (links/rechts)",
      "Folgemodus: Ordnerklick öffnet ihn im anderen Pane",
      "Maus-Drag: Verschieben (Alt = Kopieren)",
      "Verzeichnis nach links übernehmen",
      "Verzeichnis nach rechts übernehmen",
      "Sync-Modus: Navigation (nur Verzeichnis übernehmen) – klicken für Merge",
      "Thema: Auto — klicken zum Wechseln (Auto/Hell/Dunkel)",
      "Sprache: DE — klicken zum Wechseln (Auto/DE/EN)",
      "Über Tandemix",
      "Hilfe",
      "Lizenz",
    ]);
    const centre = document.querySelector(".toolbar > .sync-center")!;
    expect(centre.previousElementSibling!.className).toBe("spacer");
    expect(centre.children).toHaveLength(3);
    expect(document.querySelectorAll(".toolbar svg[aria-hidden='true']")).toHaveLength(5);
  });

  it("disables only the undo button while there is no deletion to undo", async () => {
    await mount();
    await startedUp();
    const disabled = buttons().flatMap((b, i) => (b.disabled ? [i + 1] : []));
    expect(disabled).toEqual([4]);
  });

  it("switches state and title on presses", async () => {
    await mount();
    await startedUp();
    const [sidebar, , , , hidden] = buttons();
    sidebar.click();
    expect([store.appStore.sidebarVisible, sidebar.classList.contains("active")]).toEqual([false, false]);
    hidden.click();
    expect([hidden.getAttribute("aria-pressed"), hidden.title]).toEqual(["true", "Versteckte Dateien ausblenden (Strg+.)"]);
    expect(hidden.querySelector(".tb-eye-cross")).toBeNull();
    const mode = buttons()[12];
    mode.click();
    expect([mode.textContent, mode.title, buttons()[10].title]).toEqual([
      "⇄",
      "Sync-Modus: Merge (Dateien kopieren) – klicken für Navigation",
      "Inhalte nach links spiegeln (kopieren, auf Wunsch löschen) – mit Vorschau",
    ]);
    const themeButton = buttons()[13];
    const seen = [0, 1, 2].map(() => (themeButton.click(), themeButton.textContent));
    expect(seen).toEqual(["\u2600\uFE0E", "\u263E", "\u25D0"]);
  });

  it("flashes the refresh button for 350 ms and lists both panes again", async () => {
    await mount();
    await startedUp();
    vi.useFakeTimers();
    const before = shell.callsOf("list_dir").length;
    const refresh = buttons()[2];
    refresh.click();
    expect(refresh.classList.contains("flash")).toBe(true);
    await vi.advanceTimersByTimeAsync(349);
    expect(refresh.classList.contains("flash")).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(refresh.classList.contains("flash")).toBe(false);
    expect(shell.callsOf("list_dir").length).toBe(before + 2);
  });
});

describe("the file panes' places", () => {
  it("hold the two file panes", async () => {
    await mount();
    await startedUp();
    const panes = [...document.querySelectorAll<HTMLElement>(".panes > .pane")];
    expect(panes.map((p) => [p.dataset.pane, p.querySelector(".tab.active")!.getAttribute("title")])).toEqual([
      ["left", "/home/u"],
      ["right", "/home/u"],
    ]);
  });

  it("show a folder name holding markup as text", async () => {
    const odd = "/home/u/<img src=x onerror=alert(1)>";
    shell.folder(odd, []);
    shell.home = odd;
    await mount();
    await startedUp();
    expect(document.querySelector(".panes img")).toBeNull();
    expect(document.querySelector(".pane .tab.active")!.getAttribute("title")).toBe(odd);
  });

  it("shows a byte that is not UTF-8 as a mark but keeps and sends the folder as it came", async () => {
    const home = "/home/d\udce9";
    shell.folder(home, ["a"]);
    shell.home = home;
    await mount();
    await startedUp();
    expect(document.querySelector(".pane .tab.active")!.getAttribute("title")).toBe("/home/d\ufffd");
    expect(store.appStore.left.cwd).toBe(home);
    expect(store.appStore.left.entries.map((e) => e.path)).toEqual([home + "/a"]);
    expect(shell.callsOf("list_dir").map((args) => args.path)).toContain(home);
  });
});

describe("teardown", () => {
  it("removes the key handler and stops the undo clean-up", async () => {
    let cleanups = 0;
    vi.spyOn(await import("../browse/deleteFlow"), "runUndoCleanup").mockImplementation(async () => void cleanups++);
    vi.useFakeTimers();
    await mount();
    await vi.waitFor(() => expect(log).toContain("set_menu_language"));
    await vi.advanceTimersByTimeAsync(60_000);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "F1" }));
    expect([store.appStore.helpVisible, cleanups]).toEqual([true, 2]);
    dispose!();
    dispose = undefined;
    await vi.advanceTimersByTimeAsync(120_000);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "F1" }));
    expect([store.appStore.helpVisible, cleanups]).toEqual([true, 2]);
  });

  it("removes listeners and timers and calls a remover that arrives late at once", async () => {
    events.hold("tandemix://theme");
    await mount();
    await vi.waitFor(() => expect(listens()).toContain("tandemix://theme"));
    vi.useFakeTimers();
    events.emit("pane-changed", { paneId: "left", path: "/home/u" });
    const before = shell.callsOf("list_dir").length;
    dispose!();
    dispose = undefined;
    expect(events.subscribed()).toEqual([]);
    events.release("tandemix://theme");
    await vi.advanceTimersByTimeAsync(0);
    expect(events.subscribed()).toEqual([]);
    expect(log).not.toContain("listen tandemix://lang");
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.callsOf("list_dir").length).toBe(before);
  });
});
