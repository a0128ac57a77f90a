// The application frame in the real program: toolbar, panes grid, splitters, the sync centre, and
// the theme and language buttons with their settings kept across a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { startProgram, stopProgram as stop, waitFor, saveScreenshot } from "./harness.mjs";

const noDarkPreference = { GTK_THEME: undefined };

/** Starts the program and waits until both panes show a folder. */
async function startFrame(options = {}) {
  const program = await startProgram({ ...options, env: { ...noDarkPreference, ...(options.env ?? {}) } });
  try {
    await waitFor(program.session, () => {
      const places = [...document.querySelectorAll(".panes > .pane")];
      return places.length === 2 && places.every((p) => (p.querySelector(".tab.active")?.title ?? "") !== "");
    });
  } catch (error) {
    await stop(program);
    throw error;
  }
  return program;
}

const toolbarTitles = (session) =>
  session.execute(() => [...document.querySelectorAll(".toolbar .tb-glyph")].map((b) => b.title));

const press = (session, index) =>
  session.execute((i) => document.querySelectorAll(".toolbar .tb-glyph")[i].click(), index);

const looks = (session) =>
  session.execute(() => ({
    dataTheme: document.documentElement.getAttribute("data-theme"),
    lang: document.documentElement.lang,
    body: getComputedStyle(document.body).backgroundColor,
  }));

// The midpoint of "←" and "→" against the centre of the splitter between the panes.
// Waits until the sync centre stands over the pane splitter again (it follows layout changes).
async function syncCentreSettles(session, ms = 5000) {
  const until = Date.now() + ms;
  let offset;
  while (Date.now() < until) {
    offset = await syncCentreOffset(session);
    if (Math.abs(offset) <= 1) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`sync centre stays ${offset}px off the pane splitter`);
}

const syncCentreOffset = (session) =>
  session.execute(() => {
    const [left, right] = document.querySelectorAll(".sync-center > .tb-glyph");
    const splitter = document.querySelector(".panes > .splitter[data-splitter='split']");
    const mid = (r) => r.left + r.width / 2;
    const arrows = (mid(left.getBoundingClientRect()) + mid(right.getBoundingClientRect())) / 2;
    return arrows - mid(splitter.getBoundingClientRect());
  });

// Drags a splitter with the page's own mouse events (pointer moves of dx pixels).
const dragSplitter = (session, kind, dx) =>
  session.execute(
    (kind, dx) => {
      const splitter = document.querySelector(`.splitter[data-splitter='${kind}']`);
      const r = splitter.getBoundingClientRect();
      const x = r.left + r.width / 2;
      splitter.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, clientX: x, clientY: 300, button: 0 }));
      const dragging = splitter.classList.contains("dragging") && document.body.classList.contains("col-resizing");
      window.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: x + dx, clientY: 300 }));
      window.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, clientX: x + dx, clientY: 300 }));
      const released = !splitter.classList.contains("dragging") && !document.body.classList.contains("col-resizing");
      return { dragging, released };
    },
    kind,
    dx,
  );

test("the frame starts with toolbar, sidebar place, two panes at home, and working splitters", async () => {
  const program = await startFrame();
  const { session, home } = program;
  try {
    const page = await session.execute(() => ({
      lang: document.documentElement.lang,
      title: document.title,
      scripts: [...document.scripts].map((s) => ({ module: s.type === "module", crossorigin: s.hasAttribute("crossorigin"), inline: !s.src })),
      sheets: [...document.querySelectorAll("link[rel=stylesheet]")].map((l) => l.hasAttribute("crossorigin")),
      body: [...document.body.children].map((e) => e.id),
      dialogs: document.querySelectorAll(".modal").length,
    }));
    assert.deepEqual(page, {
      lang: "de",
      title: "Tandemix",
      scripts: [{ module: true, crossorigin: true, inline: false }],
      sheets: [true],
      body: ["root"],
      dialogs: 0,
    });

    assert.deepEqual(await toolbarTitles(session), [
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
      "Sprache: Auto — klicken zum Wechseln (Auto/DE/EN)",
      "Über Tandemix",
      "Hilfe",
      "Lizenz",
    ]);

    const grid = () =>
      session.execute(() => {
        const panes = document.querySelector(".panes.panes-grid");
        return {
          children: [...panes.children].map(
            (e) =>
              e.getAttribute("data-splitter") ??
              e.getAttribute("data-component") ??
              (e.matches(".pane[data-pane]") ? "FilePane" : e.matches("aside.sidebar") ? "Sidebar" : null),
          ),
          folders: [...panes.querySelectorAll(":scope > .pane .tab.active")].map((e) => e.title),
          template: panes.style.getPropertyValue("--panes-tpl"),
          sidebarWidth: panes.querySelector("[data-component='Sidebar'], aside.sidebar")?.getBoundingClientRect().width ?? null,
        };
      });
    const start = await grid();
    assert.deepEqual(start.children, ["Sidebar", "sidebar", "FilePane", "split", "FilePane"]);
    assert.deepEqual(start.folders, [home, home]);
    assert.equal(start.template, "200px 4px 0.5000fr 4px 0.5000fr");
    assert.equal(start.sidebarWidth, 200);
    assert.ok(Math.abs(await syncCentreOffset(session)) <= 1);

    for (const [dx, width] of [[-1000, 120], [2000, 500]]) {
      assert.deepEqual(await dragSplitter(session, "sidebar", dx), { dragging: true, released: true });
      await waitFor(session, (w) => document.querySelector("[data-component='Sidebar'], aside.sidebar").getBoundingClientRect().width === w, 5000, width);
      await syncCentreSettles(session);
    }

    await press(session, 0);
    const hidden = await grid();
    assert.deepEqual(hidden.children, ["FilePane", "split", "FilePane"]);
    assert.equal(hidden.template, "0.5000fr 4px 0.5000fr");
    await syncCentreSettles(session);
    await press(session, 0);
    assert.deepEqual((await grid()).children, ["Sidebar", "sidebar", "FilePane", "split", "FilePane"]);
    assert.equal((await grid()).sidebarWidth, 500);
  } finally {
    await stop(program);
  }
});

test("theme and language presses apply at once and hold after a restart", async () => {
  let program = await startFrame();
  const home = program.home;
  try {
    let { session } = program;
    assert.deepEqual(await looks(session), { dataTheme: "light", lang: "de", body: "rgb(243, 243, 243)" });

    await press(session, 13);
    assert.equal((await looks(session)).dataTheme, "light");
    assert.equal((await toolbarTitles(session))[13], "Thema: Hell — klicken zum Wechseln (Auto/Hell/Dunkel)");
    await press(session, 13);
    assert.deepEqual(await looks(session), { dataTheme: "dark", lang: "de", body: "rgb(30, 30, 30)" });
    await saveScreenshot(session, "frame-dark-german.png");

    await stop(program, { keepHome: true });
    program = await startFrame({ home });
    session = program.session;
    assert.deepEqual(await looks(session), { dataTheme: "dark", lang: "de", body: "rgb(30, 30, 30)" });

    await press(session, 14);
    assert.equal(await session.execute(() => document.querySelectorAll(".toolbar .tb-glyph")[14].textContent), "DE");
    await press(session, 14);
    assert.equal(await session.execute(() => document.querySelectorAll(".toolbar .tb-glyph")[14].textContent), "EN");
    const english = await toolbarTitles(session);
    assert.equal((await looks(session)).lang, "en");
    assert.equal(english[0], "Sidebar (Ctrl+B)");
    assert.equal(english[13], "Theme: Dark — click to switch (Auto/Light/Dark)");

    await stop(program, { keepHome: true });
    program = await startFrame({ home });
    session = program.session;
    assert.deepEqual(await looks(session), { dataTheme: "dark", lang: "en", body: "rgb(30, 30, 30)" });
    assert.equal((await toolbarTitles(session))[0], "Sidebar (Ctrl+B)");

    await press(session, 13);
    assert.deepEqual(await looks(session), { dataTheme: "light", lang: "en", body: "rgb(243, 243, 243)" });
    assert.equal((await toolbarTitles(session))[13], "Theme: Auto — click to switch (Auto/Light/Dark)");
    await saveScreenshot(session, "frame-light-english.png");

    await stop(program, { keepHome: true });
    program = await startFrame({ home, env: { GTK_THEME: "Adwaita:dark" } });
    session = program.session;
    assert.deepEqual(await looks(session), { dataTheme: "dark", lang: "en", body: "rgb(30, 30, 30)" });
  } finally {
    await stop(program);
  }
});
