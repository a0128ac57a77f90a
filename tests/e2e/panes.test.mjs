// The file panes in the real program, driven with real mouse input: opening folders by a double
// click and a path segment, selecting by click, Ctrl-click and Shift-click, sorting, a long folder
// drawn virtually, tabs, and how the panes look in both themes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, waitFor } from "./harness.mjs";
import { clickAt } from "./pointer.mjs";

const CTRL = "\uE009";
const SHIFT = "\uE008";
const files = { apple: 500, Banana: 4000, cherry: 30, file2: 2000, file10: 100 };

const recordFake = new URL("../fakes/record", import.meta.url).pathname;

// A home holding the folder "work": five files of distinct sizes, sub/ and big/ (600 entries), and
// a folder of stand-in programs where `gio` records how files are handed to the desktop.
function fixtureHome() {
  const home = freshHome();
  mkdirSync(join(home, "programs"));
  symlinkSync(recordFake, join(home, "programs", "gio"));
  const work = join(home, "work");
  mkdirSync(join(work, "sub"), { recursive: true });
  mkdirSync(join(work, "big"));
  for (const [name, size] of Object.entries(files)) writeFileSync(join(work, name), "x".repeat(size));
  writeFileSync(join(work, "sub", "inside"), "");
  for (let i = 0; i < 600; i++) writeFileSync(join(work, "big", `entry-${String(i).padStart(3, "0")}`), "");
  return { home, work };
}

async function startPanes(options = {}) {
  const program = await startProgram({ ...options, env: { GTK_THEME: undefined, ...(options.env ?? {}) } });
  try {
    await waitFor(program.session, () => document.querySelectorAll(".pane[data-pane] .row").length > 0);
  } catch (error) {
    await program.stop();
    throw error;
  }
  return program;
}

// Starts the program on the fixture, opens "work" in the left pane by a double click, runs `check`.
// `prepare` may add to the folder before the program starts.
async function inWorkFolder(check, env = {}, prepare = () => {}) {
  const { home, work } = fixtureHome();
  prepare(work);
  const program = await startPanes({ home, env, args: [`--program-folder=${join(home, "programs")}`] });
  const { session } = program;
  try {
    await clickRow(session, "work", { count: 2 });
    await showsFolder(session, work);
    await check(session, work);
  } finally {
    await program.stop();
  }
}

// What a pane shows: its folder (the active tab's title) and its rows' names and classes.
const paneState = (session, side = "left") =>
  session.execute((side) => {
    const pane = document.querySelector(`.pane[data-pane='${side}']`);
    return {
      cwd: pane.querySelector(".tab.active").title,
      rows: [...pane.querySelectorAll(".row")].map((r) => r.querySelector(".name").lastChild.textContent),
      selected: [...pane.querySelectorAll(".row.selected")].map((r) => r.querySelector(".name").lastChild.textContent),
      tabs: pane.querySelectorAll(".tab").length,
    };
  }, side);

async function showsFolder(session, path, side = "left") {
  await waitFor(session, (side, path) => document.querySelector(`.pane[data-pane='${side}'] .tab.active`)?.title === path, 15000, side, path);
}

// The centre of the first element matching `selector` inside the pane whose text is `text`.
const centreOf = (session, side, selector, text) =>
  session.execute(
    (side, selector, text) => {
      const pane = document.querySelector(`.pane[data-pane='${side}']`);
      const found = [...pane.querySelectorAll(selector)].find((e) => text === null || (e.querySelector(".name")?.lastChild ?? e).textContent.trim() === text);
      if (!found) return null;
      const r = found.getBoundingClientRect();
      return { x: Math.round(r.left + Math.min(r.width / 2, 40)), y: Math.round(r.top + r.height / 2) };
    },
    side,
    selector,
    text,
  );

// A middle click through the X server: the driver's own middle click reports its release as the
// left button, so the page would see no middle click at all. The pointer is placed on the
// program's window first and the page's coordinates are taken from the move it reports.
async function middleClickAt(session, point) {
  assert.ok(point, "nothing to click at");
  const window = execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8" }).trim();
  await session.execute(() => {
    window.__lastMove = null;
    document.addEventListener("mousemove", (e) => (window.__lastMove = { x: e.clientX, y: e.clientY }), { capture: true, once: true });
  });
  execFileSync("xdotool", ["mousemove", "--window", window, "60", "60"]);
  const seen = await waitFor(session, () => window.__lastMove);
  const at = [point.x + 60 - seen.x, point.y + 60 - seen.y].map(String);
  execFileSync("xdotool", ["mousemove", "--window", window, ...at, "click", "2"]);
}

const clickRow = async (session, name, options, side = "left") => clickAt(session, await centreOf(session, side, ".row", name), options);

const screenshotAfterPaint = (session, name) => saveScreenshot(session, name);

const pressToolbar = (session, index) => session.execute((i) => document.querySelectorAll(".toolbar .tb-glyph")[i].click(), index);

test("folders open by a double click and a path segment; rows select by click, Ctrl and Shift", () =>
  inWorkFolder(async (session, work) => {
    const sorted = ["big", "sub", "apple", "Banana", "cherry", "file2", "file10"];
    assert.deepEqual((await paneState(session)).rows, sorted);

    await clickRow(session, "sub", { count: 2 });
    await showsFolder(session, join(work, "sub"));
    assert.deepEqual((await paneState(session)).rows, ["inside"]);
    await clickAt(session, await centreOf(session, "left", ".path-bar .seg", "work"));
    await showsFolder(session, work);

    await clickRow(session, "apple");
    assert.deepEqual((await paneState(session)).selected, ["apple"]);
    await clickRow(session, "cherry", { hold: [CTRL] });
    assert.deepEqual((await paneState(session)).selected, ["apple", "cherry"]);
    await clickRow(session, "file10", { hold: [SHIFT] });
    assert.deepEqual((await paneState(session)).selected, ["cherry", "file2", "file10"]);
    await clickRow(session, "Banana");
    assert.deepEqual((await paneState(session)).selected, ["Banana"]);
    assert.equal(await session.execute(() => document.querySelector(".pane.active").dataset.pane), "left");

    await clickRow(session, "work", {}, "right");
    assert.equal(await session.execute(() => document.querySelector(".pane.active").dataset.pane), "right");
    await screenshotAfterPaint(session, "panes-light.png");

    // A double click hands a file to the desktop's opener as a file address.
    const log = join(work, "..", "programs", "gio.log");
    await clickRow(session, "cherry", { count: 2 });
    // The fake opener creates its log before it writes it: wait for the whole call.
    const logged = () => (existsSync(log) ? readFileSync(log, "utf8") : "");
    for (let i = 0; i < 100 && !logged().includes("file://"); i++) await new Promise((r) => setTimeout(r, 50));
    const call = logged();
    assert.match(call, /A 4\nopen\n/);
    assert.ok(call.includes(`file://${join(work, "cherry")}`), call);
  }));

test("the column header sorts by name and size and keeps folders on top", () =>
  inWorkFolder(async (session) => {
    const header = (key) => centreOf(session, "left", `.col-header [data-sort='${key}']`, null);
    const bySize = Object.keys(files).sort((a, b) => files[a] - files[b]);

    await clickAt(session, await header("size"));
    await waitFor(session, () => document.querySelector(".pane[data-pane='left'] [data-sort='size']").textContent.endsWith("▲"));
    assert.deepEqual((await paneState(session)).rows.slice(2), bySize);
    assert.deepEqual((await paneState(session)).rows.slice(0, 2).sort(), ["big", "sub"]);
    await clickAt(session, await header("size"));
    await waitFor(session, () => document.querySelector(".pane[data-pane='left'] [data-sort='size']").textContent.endsWith("▼"));
    assert.deepEqual((await paneState(session)).rows.slice(2), bySize.slice().reverse());
    assert.deepEqual((await paneState(session)).rows.slice(0, 2).sort(), ["big", "sub"]);

    await clickAt(session, await header("name"));
    await waitFor(session, () => document.querySelector(".pane[data-pane='left'] [data-sort='name']").textContent.endsWith("▲"));
    assert.deepEqual((await paneState(session)).rows, ["big", "sub", "apple", "Banana", "cherry", "file2", "file10"]);
    await clickAt(session, await header("name"));
    assert.deepEqual((await paneState(session)).rows, ["sub", "big", "file10", "file2", "cherry", "Banana", "apple"]);
  }));

test("a folder of 600 entries draws only the rows in view and reaches its last name", () =>
  inWorkFolder(async (session, work) => {
    await clickRow(session, "big", { count: 2 });
    await showsFolder(session, join(work, "big"));
    const drawn = () =>
      session.execute(() => {
        const area = document.querySelector(".pane[data-pane='left'] .table-scroll");
        const rows = [...area.querySelectorAll(".row")];
        const box = area.getBoundingClientRect();
        const inView = rows.filter((r) => {
          const b = r.getBoundingClientRect();
          return b.top >= box.top && b.bottom <= box.bottom;
        });
        return {
          count: rows.length,
          visible: Math.ceil(area.clientHeight / 22),
          inView: inView.map((r) => r.querySelector(".name").lastChild.textContent),
          atEnd: area.scrollTop + area.clientHeight >= area.scrollHeight - 1,
        };
      });
    const top = await drawn();
    assert.ok(top.count <= top.visible + 20, `${top.count} rows drawn for ${top.visible} visible`);
    assert.equal(top.inView[0], "entry-000");

    await session.execute(() => {
      const area = document.querySelector(".pane[data-pane='left'] .table-scroll");
      area.scrollTop = area.scrollHeight;
  });
  await waitFor(session, () => [...document.querySelectorAll(".pane[data-pane='left'] .row")].some((r) => r.dataset.index === "599"));
  await session.executeAsync(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const end = await drawn();
  assert.ok(end.atEnd);
  assert.equal(end.inView.at(-1), "entry-599");
  assert.ok(end.count <= end.visible + 20, `${end.count} rows drawn for ${end.visible} visible`);
  await pressToolbar(session, 13);
  await pressToolbar(session, 13);
  await screenshotAfterPaint(session, "panes-dark-scrolled.png");
  }));

test("tabs open with + and close with the middle button; the menus look right in the dark theme", () =>
  inWorkFolder(async (session, work) => {
    await clickAt(session, await centreOf(session, "left", ".tab-new", null));
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .tab").length === 2);
    await clickRow(session, "sub", { count: 2 });
    await showsFolder(session, join(work, "sub"));
    const tabs = () => session.execute(() => [...document.querySelectorAll(".pane[data-pane='left'] .tab")].map((t) => [t.textContent, t.classList.contains("active")]));
    assert.deepEqual(await tabs(), [["work×", false], ["sub×", true]]);

    await clickAt(session, await centreOf(session, "left", ".tab", null));
    await showsFolder(session, work);
    await middleClickAt(session, await centreOf(session, "left", ".tab.active + .tab", null));
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .tab").length === 1);
    assert.deepEqual(await tabs(), [["work", true]]);

    await pressToolbar(session, 13);
    await pressToolbar(session, 13);
    assert.equal(await session.execute(() => document.documentElement.dataset.theme), "dark");
    await pressToolbar(session, 6);
    await clickRow(session, "apple");
    await clickRow(session, "file2", { hold: [SHIFT] });
    await clickRow(session, "cherry", { button: 2 });
    await waitFor(session, () => !!document.querySelector(".ctx-menu"));
    assert.ok(await session.execute(() => [...document.querySelectorAll(".ctx-menu .ctx-item")].some((e) => e.textContent === "In den Papierkorb (4)")));
    await screenshotAfterPaint(session, "panes-dark-menu.png");
  }));

// Under C.UTF-8 the web engine's default locale carries the "posix" variant, whose collator puts
// "Banana" before "apple"; the name sort leaves that variant out.
test("names sort the same under C.UTF-8", () =>
  inWorkFolder(async (session, work) => {
    assert.deepEqual((await paneState(session)).rows, ["big", "sub", "apple", "Banana", "cherry", "file2", "file10"]);
    }, { LANG: "C.UTF-8", LC_ALL: undefined }));

// The longest name a folder holds (255 bytes) must not push the other columns out of the pane:
// it is cut inside its column, and a click where Size is shown sorts the pane it is in.
test("at 960 × 640 a 255-byte name leaves Size and Modified in their pane, and Size sorts it", () => {
  const long = `${"n".repeat(251)}.txt`;
  return inWorkFolder(
    async (session) => {
      await session.setWindowRect({ width: 960, height: 640 });
      await waitFor(session, () => window.outerWidth === 960 && window.outerHeight === 640);
      await session.executeAsync(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const layout = await session.execute((long) => {
        const pane = document.querySelector(".pane[data-pane='left']");
        const edges = (e) => {
          const r = e.getBoundingClientRect();
          return [Math.round(r.left), Math.round(r.right)];
        };
        const area = pane.querySelector(".table-scroll");
        const row = [...pane.querySelectorAll(".row")].find((r) => r.querySelector(".name").lastChild.textContent === long);
        return {
          pane: edges(area),
          size: edges(pane.querySelector(".col-header [data-sort='size']")),
          mtime: edges(pane.querySelector(".col-header [data-sort='mtime']")),
          sideways: area.scrollWidth > area.clientWidth,
          title: row?.querySelector(".name-text")?.title,
        };
      }, long);
      for (const column of ["size", "mtime"]) {
        const [left, right] = layout[column];
        assert.ok(left >= layout.pane[0] && right <= layout.pane[1], `${column} ${layout[column]} outside the pane ${layout.pane}`);
      }
      assert.equal(layout.sideways, false, "the pane scrolls sideways");
      assert.equal(layout.title, long);

      await clickAt(session, await centreOf(session, "left", ".col-header [data-sort='size']", null));
      await waitFor(session, () => document.querySelector(".pane[data-pane='left'] [data-sort='size']").textContent.endsWith("▲"));
      const sorts = await session.execute(() => ["left", "right"].map((side) => window.__TANDEMIX_STORE__.appStore[side].sortKey));
      assert.deepEqual(sorts, ["size", "name"]);
      await saveScreenshot(session, "panes-long-name.png");
    },
    {},
    (work) => writeFileSync(join(work, long), ""),
  );
});
