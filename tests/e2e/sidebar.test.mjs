// The sidebar and the bars below the panes in the real program, tried as a new user would: the
// first start's favourites, adding, opening by Alt+digit, renaming, dragging and removing them,
// the list kept across restarts and a damaged list replaced; the status bar's counts, the
// function keys and the help bar. Pointer input is real (WebDriver actions, xdotool for keys).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";
import { clickAt } from "./pointer.mjs";
import { terminalOf } from "./terminal.mjs";
import { pageOffset, rightClickAt as rightClick } from "./xkeys.mjs";

const CTRL = "\uE009";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const english = { GTK_THEME: undefined, LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };

// A home whose user-dirs settings name only ~/Dokumente; work/ with a.txt (1000 bytes), b.txt
// (600), sub/ and .hidden; an empty other/.
function fixtureHome() {
  const home = freshHome();
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(join(home, ".config", "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n');
  mkdirSync(join(home, "Dokumente"));
  const work = join(home, "work");
  mkdirSync(join(work, "sub"), { recursive: true });
  writeFileSync(join(work, "a.txt"), "a".repeat(1000));
  writeFileSync(join(work, "b.txt"), "b".repeat(600));
  writeFileSync(join(work, ".hidden"), "h");
  mkdirSync(join(home, "other"));
  return { home, work, file: join(home, ".local", "share", "Tandemix", "favorites.json") };
}

async function start(home) {
  const program = await startProgram({ home, env: english });
  try {
    await waitFor(program.session, () => {
      const s = window.__TANDEMIX_STORE__?.appStore;
      return document.querySelectorAll(".sidebar .sb-item").length > 0 && s && s.left.cwd !== "" && !s.left.loading && !s.right.loading;
    });
  } catch (error) {
    await stopProgram(program);
    throw error;
  }
  return program;
}

// The sidebar as shown: its headers in order and, per header, the rows' icon, label and tooltip.
async function sidebar(session) {
  const sections = await session.execute(() => {
    const found = [];
    for (const child of document.querySelector("aside.sidebar").children) {
      if (child.classList.contains("sb-section")) {
        found.push([child.querySelector("span").textContent, []]);
      } else if (found.length > 0 && (child.classList.contains("sb-item") || child.classList.contains("sb-empty"))) {
        const icon = child.querySelector(".sb-icon")?.textContent ?? "";
        found.at(-1)[1].push([icon, child.querySelector(".sb-label")?.textContent ?? child.textContent, child.title]);
      }
    }
    return found;
  });
  return { headers: sections.map(([header]) => header), ...Object.fromEntries(sections) };
}

const favoriteNames = async (session) => (await sidebar(session)).Favorites.map(([, label]) => label);

// The centre of the sidebar row (or other element) whose text is `label`.
const centreOf = (session, selector, label) =>
  session.execute(
    (selector, label) => {
      const text = (e) => (e.querySelector(".sb-label") ?? e.querySelector(".name")?.lastChild ?? e).textContent.trim();
      const found = [...document.querySelectorAll(selector)].find((e) => text(e) === label);
      if (!found) return null;
      const r = found.getBoundingClientRect();
      return { x: Math.round(r.left + Math.min(r.width / 2, 40)), y: Math.round(r.top + r.height / 2) };
    },
    selector,
    label,
  );

const clickFavorite = async (session, label, options) => clickAt(session, await centreOf(session, ".sidebar .sb-item", label), options);
const clickRow = async (session, name, side, options) => clickAt(session, await centreOf(session, `.pane[data-pane='${side}'] .row`, name), options);
const clickButton = async (session, selector) => clickAt(session, await session.execute((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
}, selector));

const paneFolder = (session, side) => session.execute((side) => window.__TANDEMIX_STORE__.appStore[side].cwd, side);
const showsFolder = (session, side, path) =>
  waitFor(session, (side, path) => {
    const p = window.__TANDEMIX_STORE__.appStore[side];
    return p.cwd === path && !p.loading;
  }, 15000, side, path);

// The program's window as the X server names it.
const windowId = () => /Window id: (0x[0-9a-f]+)/.exec(execFileSync("xwininfo", ["-name", "Tandemix"], { encoding: "utf8" }))[1];

// Real key presses to the program's window.
function keys(...names) {
  execFileSync("xdotool", ["windowactivate", "--sync", windowId()]);
  execFileSync("xdotool", ["key", "--delay", "60", ...names]);
}
const type = (text) => execFileSync("xdotool", ["type", "--delay", "60", text]);

// The file holds exactly `names`, in the file's format (two-space indent, no final line break).
async function fileHolds(file, names) {
  for (let i = 0; i < 50 && !existsSync(file); i++) await sleep(100);
  const text = readFileSync(file, "utf8");
  const list = JSON.parse(text);
  assert.deepEqual(list.map((f) => f.name), names);
  assert.equal(text, JSON.stringify(list, null, 2));
  return list;
}

async function setTheme(session, theme) {
  for (let i = 0; i < 3 && (await session.execute(() => document.documentElement.getAttribute("data-theme"))) !== theme; i++) {
    await session.execute(() => [...document.querySelectorAll(".toolbar .tb-glyph")].find((b) => b.title.startsWith("Theme")).click());
  }
  assert.equal(await session.execute(() => document.documentElement.getAttribute("data-theme")), theme);
}

test("first start: the eight favourites from the user's folders, no file, no volume, and quiet", async () => {
  const { home, file } = fixtureHome();
  const program = await start(home);
  const { session } = program;
  try {
    await session.execute(() => {
      window.__rejections = [];
      window.addEventListener("unhandledrejection", (e) => window.__rejections.push(String(e.reason)));
    });
    const shown = await sidebar(session);
    assert.deepEqual(shown.headers, ["Favorites", "Volumes", "Network", "Sync profiles"]);
    assert.deepEqual(shown.Favorites, [
      ["\u{1F3E0}", "Home", home],
      ["\u{1F5A5}", "Desktop", join(home, "Desktop")],
      ["\u{1F4C4}", "Dokumente", join(home, "Dokumente")],
      ["\u2B07\uFE0F", "Downloads", join(home, "Downloads")],
      ["\u{1F5BC}", "Bilder", join(home, "Pictures")],
      ["\u{1F3B5}", "Musik", join(home, "Music")],
      ["\u{1F3AC}", "Filme", join(home, "Movies")],
      ["\u{1F9F0}", "Programme", "/usr/share/applications"],
    ]);
    assert.deepEqual(shown.Volumes, [["", "none", ""]]);
    assert.deepEqual(shown.Network, []);
    // The network section's "＋" opens the protocol chooser.
    assert.equal(await session.execute(() => document.querySelectorAll(".sidebar .sb-add")[1].disabled), false);
    assert.equal(existsSync(file), false);
    await sleep(12_000);
    assert.equal(await session.execute(() => document.querySelector(".modal") === null), true);
    assert.deepEqual(await session.execute(() => window.__rejections), []);
    assert.equal(existsSync(file), false);
    await saveScreenshot(session, "sidebar-first-start-light.png");
    await setTheme(session, "dark");
    await saveScreenshot(session, "sidebar-first-start-dark.png");
  } finally {
    await stopProgram(program);
  }
});

test("favourites: added, opened by Alt+digit, renamed, dragged, removed, kept, and a damaged list replaced", async () => {
  const { home, work, file } = fixtureHome();
  const defaults = ["Home", "Desktop", "Dokumente", "Downloads", "Bilder", "Musik", "Filme", "Programme"];
  let program = await start(home);
  try {
    let { session } = program;
    await clickRow(session, "work", "left", { count: 2 });
    await showsFolder(session, "left", work);

    await clickButton(session, ".sidebar .sb-add");
    await waitFor(session, () => [...document.querySelectorAll(".sidebar .sb-label")].some((e) => e.textContent === "work"));
    assert.deepEqual((await sidebar(session)).Favorites.at(-1), ["\u{1F4C1}", "work", work]);
    const added = await fileHolds(file, [...defaults, "work"]);
    assert.deepEqual(added.at(-1), { name: "work", icon: "\u{1F4C1}", path: work });

    await clickButton(session, ".sidebar .sb-add");
    await waitFor(session, () => document.querySelector(".modal p")?.textContent === "\u201Cwork\u201D is already a favorite.");
    await clickButton(session, ".modal button");
    await fileHolds(file, [...defaults, "work"]);

    await clickRow(session, "driver.log", "right");
    assert.equal(await session.execute(() => window.__TANDEMIX_STORE__.appStore.active), "right");
    keys("alt+9");
    await showsFolder(session, "right", work);
    keys("alt+3");
    await showsFolder(session, "right", join(home, "Dokumente"));
    assert.equal(await paneFolder(session, "left"), work);

    await clickFavorite(session, "work", { count: 2 });
    await waitFor(session, () => document.activeElement?.classList.contains("sb-edit"));
    await saveScreenshot(session, "sidebar-rename-light.png");
    type("Arbeit");
    keys("Return");
    await waitFor(session, () => !document.querySelector(".sb-edit"));
    await fileHolds(file, [...defaults, "Arbeit"]);

    await dragFavorite(session, "Arbeit", "Home");
    await waitFor(session, () => document.querySelector(".sidebar .sb-item .sb-label")?.textContent === "Arbeit");
    assert.deepEqual(await favoriteNames(session), ["Arbeit", ...defaults]);
    await fileHolds(file, ["Arbeit", ...defaults]);

    // A click anywhere else (here: the theme button) closes the menu.
    for (const theme of ["dark", "light"]) {
      await setTheme(session, theme);
      await rightClick(session, await centreOf(session, ".sidebar .sb-item", "Desktop"));
      await waitFor(session, () => document.querySelector(".sidebar-ctx") !== null);
      await saveScreenshot(session, `sidebar-menu-${theme}.png`);
    }
    await clickAt(session, await centreOf(session, ".sidebar-ctx .ctx-item", "Remove"));
    const kept = ["Arbeit", "Home", "Dokumente", "Downloads", "Bilder", "Musik", "Filme", "Programme"];
    await waitFor(session, (n) => document.querySelectorAll(".sidebar .sb-item[draggable]").length === n, 15000, kept.length);
    assert.deepEqual(await favoriteNames(session), kept);
    await fileHolds(file, kept);

    await stopProgram(program, { keepHome: true });
    program = await start(home);
    session = program.session;
    assert.deepEqual(await favoriteNames(session), kept);
    assert.equal(await session.execute(() => window.__TANDEMIX_STORE__.appStore.active), "right");
    keys("alt+2");
    await showsFolder(session, "right", home);
    keys("alt+1");
    await showsFolder(session, "right", work);

    await stopProgram(program, { keepHome: true });
    writeFileSync(file, "{");
    program = await start(home);
    session = program.session;
    assert.deepEqual((await sidebar(session)).Favorites, [["\u{1F3E0}", "Home", home]]);
    assert.equal(readFileSync(file, "utf8"), "{");
    await showsFolder(session, "right", work);
    await clickButton(session, ".sidebar .sb-add");
    await fileHolds(file, ["Home", "work"]);
    assert.equal(readFileSync(`${file}.damaged`, "utf8"), "{");
  } finally {
    await stopProgram(program);
  }
});

// Drags one favourite onto another with the X server's pointer, as a user's mouse would: the
// driver's own pointer starts a drag in the web view but never moves or drops it.
async function dragFavorite(session, from, to) {
  const a = await centreOf(session, ".sidebar .sb-item", from);
  const b = await centreOf(session, ".sidebar .sb-item", to);
  const id = windowId();
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  const offset = await pageOffset(session, id);
  const at = (p) => ["--window", id, String(p.x + offset.x), String(p.y + offset.y)];
  execFileSync("xdotool", ["mousemove", ...at(a), "mousedown", "1"]);
  for (let i = 1; i <= 10; i++) {
    execFileSync("xdotool", ["mousemove", ...at({ x: a.x + 3, y: Math.round(a.y + ((b.y - a.y) * i) / 10) })]);
    await sleep(50);
  }
  await sleep(200);
  execFileSync("xdotool", ["mouseup", "1"]);
}


const statusText = (session) => session.execute(() => [document.querySelector(".statusbar > span").textContent, document.querySelector(".status-right").textContent]);

test("bars: counts of the active pane, function keys, the help bar and a terminal in the folder", async () => {
  const { home, work } = fixtureHome();
  const program = await start(home);
  const { session } = program;
  try {
    await clickRow(session, "work", "left", { count: 2 });
    await showsFolder(session, "left", work);
    assert.deepEqual(await statusText(session), ["3 items", "Active: left \u00B7 hidden: off"]);

    await clickRow(session, "a.txt", "left");
    await clickRow(session, "b.txt", "left", { hold: [CTRL] });
    await clickRow(session, "sub", "left", { hold: [CTRL] });
    assert.deepEqual(await statusText(session), ["3 items \u00B7 3 selected (1.6 KB)", "Active: left \u00B7 hidden: off"]);

    await clickButton(session, ".pane[data-pane='left'] .filter-input");
    type("a");
    await waitFor(session, () => document.querySelector(".statusbar > span").textContent === "1 items \u00B7 1 selected (1000 B)");
    await clickButton(session, ".pane[data-pane='left'] .filter-clear");
    await clickAt(session, await centreOf(session, ".fnbar .fn-btn", "Ctrl+. Hidden"));
    await waitFor(session, () => document.querySelector(".statusbar > span").textContent.startsWith("4 items"));
    assert.equal((await statusText(session))[1], "Active: left \u00B7 hidden: on");

    await clickRow(session, "work", "right");
    await waitFor(session, () => document.querySelector(".status-right").textContent.startsWith("Active: right"));

    // Every function key is shown with its title; their flows are all built, so none is disabled.
    const fn = await session.execute(() =>
      [...document.querySelectorAll(".fnbar .fn-btn")].map((b) => [b.querySelector("b").textContent, b.title, b.disabled]),
    );
    assert.deepEqual(fn, [
      ["F1", "Help / shortcuts (F1)", false],
      ["F2", "Rename (F2)", false],
      ["F3", "Quick Look (F3 / Space)", false],
      ["F5", "Copy to other pane (F5)", false],
      ["F6", "Move to other pane (F6)", false],
      ["F7", "New folder (F7)", false],
      ["F8", "Move to Trash (F8 / Shift+F8 no prompt)", false],
      ["Ctrl+E", "ZIP pack / unpack (Ctrl+E)", false],
      ["Ctrl+Shift+R", "Refresh (Ctrl+Shift+R)", false],
      ["Super+T", "Open Terminal here", false],
      ["Ctrl+.", "Hidden files (Ctrl+.)", false],
    ]);

    await clickAt(session, await centreOf(session, ".fnbar .fn-btn", "F1 Help"));
    await waitFor(session, () => document.querySelectorAll(".helpbar .help-item").length === 22);
    assert.equal(await session.execute(() => document.querySelectorAll(".helpbar kbd")[6].textContent), "F8 / Ctrl+\u232B");
    await saveScreenshot(session, "bars-help-light.png");
    await setTheme(session, "dark");
    await saveScreenshot(session, "bars-help-dark.png");
    await clickAt(session, await centreOf(session, ".fnbar .fn-btn", "F1 Help"));
    await waitFor(session, () => document.querySelector(".helpbar") === null);

    // Without its watcher the left pane learns of a new file only from Refresh.
    await clickRow(session, "a.txt", "left");
    await session.executeAsync(() => window.__TANDEMIX__.invoke("unwatch_pane", { paneId: "left" }));
    writeFileSync(join(work, "new.txt"), "n");
    await sleep(1500);
    const names = () => session.execute(() => window.__TANDEMIX_STORE__.appStore.left.entries.map((e) => e.name));
    assert.equal((await names()).includes("new.txt"), false);
    await clickAt(session, await centreOf(session, ".fnbar .fn-btn", "Ctrl+Shift+R Refresh"));
    await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "new.txt"));

    // Quick Look fails quietly while its command is not built.
    await clickAt(session, await centreOf(session, ".fnbar .fn-btn", "F3 Preview"));
    await sleep(500);
    assert.equal(await session.execute(() => document.querySelector(".modal") === null), true);

    await clickAt(session, await centreOf(session, ".fnbar .fn-btn", "Super+T Terminal"));
    const terminal = await terminalOf(home);
    assert.equal(readlinkSync(`/proc/${terminal}/cwd`), work);
    process.kill(terminal, "SIGTERM");

    // The language button goes from Auto (English here) to German.
    await session.execute(() => [...document.querySelectorAll(".toolbar .tb-glyph")].find((b) => b.title.startsWith("Language")).click());
    await waitFor(session, () => document.querySelector(".statusbar > span").textContent.includes(" Einträge"));
  } finally {
    await stopProgram(program);
  }
});

