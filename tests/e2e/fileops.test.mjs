// The page's file operations as a new user reaches them in the real program: F7, F2, Ctrl+D,
// Ctrl+E, the clipboard with Ctrl+C and Ctrl+V, and rows dragged with the mouse between the panes.
// Every result is checked on disk and in the rows. HOME and XDG_DATA_HOME are the run's own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { freshHome, saveScreenshot, startProgram, stopProgram as stop, waitFor, waitForPanes } from "./harness.mjs";
import { keys } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = (session, predicate, ...args) => waitFor(session, predicate, 30000, ...args);

// A home with the folders L and R; `files` maps paths below the home to their contents.
function homeWith(files) {
  const home = freshHome();
  for (const dir of ["L", "R"]) mkdirSync(join(home, dir));
  for (const [path, text] of Object.entries(files)) {
    if (path.endsWith("/")) mkdirSync(join(home, path), { recursive: true });
    else {
      mkdirSync(dirname(join(home, path)), { recursive: true });
      writeFileSync(join(home, path), text);
    }
  }
  return home;
}

async function start(home) {
  const program = await startProgram({ home });
  const { session } = program;
  await waitForPanes(session);
  await session.executeAsync(async (home) => {
    const store = window.__TANDEMIX_STORE__;
    await store.navigateTo("left", `${home}/L`);
    await store.navigateTo("right", `${home}/R`);
    store.setActivePane("left");
  }, home);
  return program;
}

const rowNames = (session, side) => session.execute((side) => window.__TANDEMIX_STORE__.appStore[side].entries.map((e) => e.name), side);

// Waits until the pane's rows are exactly these names (in their order).
async function rowsAre(session, side, names) {
  await until(session, (side, names) => JSON.stringify(window.__TANDEMIX_STORE__.appStore[side].entries.map((e) => e.name)) === names, side, JSON.stringify(names));
}

// Puts the cursor of the active pane on `name`, as the arrow keys would.
async function cursorOn(session, name) {
  await session.execute((name) => {
    const store = window.__TANDEMIX_STORE__;
    const side = store.appStore.active;
    store.selectOnly(side, store.appStore[side].entries.findIndex((e) => e.name === name));
  }, name);
}

const dialogs = (session) => session.execute(() => [...document.querySelectorAll(".modal")].map((m) => m.textContent));
const sameBytes = (a, b) => readFileSync(a).equals(readFileSync(b));

async function both(session, name) {
  for (const theme of ["light", "dark"]) {
    await session.execute((theme) => document.documentElement.setAttribute("data-theme", theme), theme);
    await saveScreenshot(session, `${name}-${theme}.png`);
  }
}

test("F7, F2, Ctrl+D and Ctrl+E create, rename, duplicate, pack and unpack", async () => {
  const home = homeWith({ "L/notiz.txt": "Notiz\n", "L/docs/": null, "L/docs/a.txt": "a", "L/docs/sub/": null, "L/docs/sub/b.txt": "b" });
  const L = join(home, "L");
  const program = await start(home);
  const { session } = program;
  try {
    keys("F7");
    await until(session, () => document.querySelector(".prompt-input")?.value === "Neuer Ordner");
    await both(session, "fileops-new-folder");
    keys("Return");
    await rowsAre(session, "left", ["docs", "Neuer Ordner", "notiz.txt"]);
    assert.ok(existsSync(join(L, "Neuer Ordner")));
    keys("F7");
    await until(session, () => document.querySelector(".prompt-input") !== null);
    keys("Return");
    await until(session, () => document.querySelector(".modal")?.textContent.includes("Existiert bereits"));
    assert.ok((await dialogs(session))[0].includes(`Fehler: Existiert bereits: ${L}/Neuer Ordner`), (await dialogs(session))[0]);
    keys("Return");
    await until(session, () => document.querySelector(".modal") === null);

    await cursorOn(session, "notiz.txt");
    keys("F2");
    await until(session, () => {
      const field = document.querySelector(".rename-input");
      return field && document.activeElement === field && field.value.slice(field.selectionStart, field.selectionEnd) === "notiz";
    });
    await both(session, "fileops-rename");
    keys("m", "e", "m", "o", "Return");
    await rowsAre(session, "left", ["docs", "Neuer Ordner", "memo.txt"]);
    assert.deepEqual([existsSync(join(L, "notiz.txt")), readFileSync(join(L, "memo.txt"), "utf8")], [false, "Notiz\n"]);
    assert.deepEqual(await dialogs(session), []);
    await cursorOn(session, "memo.txt");
    keys("F2");
    await until(session, () => document.activeElement?.classList.contains("rename-input"));
    keys("x", "y", "Escape");
    await until(session, () => document.querySelector(".rename-input") === null);
    await sleep(300);
    assert.deepEqual(readdirSync(L).sort(), ["Neuer Ordner", "docs", "memo.txt"]);

    for (const copy of ["memo copy.txt", "memo copy 2.txt"]) {
      await cursorOn(session, "memo.txt");
      keys("ctrl+d");
      await until(session, (copy) => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === copy), copy);
      await until(session, () => window.__TANDEMIX_STORE__.appStore.job === null && document.querySelector(".jobbar") === null);
      assert.ok(sameBytes(join(L, copy), join(L, "memo.txt")), copy);
    }

    await cursorOn(session, "docs");
    keys("ctrl+e");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "docs.zip"));
    const listing = execFileSync("unzip", ["-l", join(L, "docs.zip")], { encoding: "utf8" });
    assert.match(listing, /docs\/a\.txt/);
    assert.match(listing, /docs\/sub\/b\.txt/);
    await cursorOn(session, "docs.zip");
    keys("ctrl+e");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "docs 2"));
    // The archive holds the folder docs itself, so it unpacks to "docs 2/docs".
    const unpacked = existsSync(join(L, "docs 2", "docs")) ? join(L, "docs 2", "docs") : join(L, "docs 2");
    execFileSync("diff", ["-r", join(L, "docs"), unpacked]);
    assert.deepEqual(await dialogs(session), []);
  } finally {
    await stop(program);
  }
});

test("Ctrl+V copies the files another program offers, and those Ctrl+C put on the clipboard", async () => {
  const home = homeWith({ "outside/a b.txt": "from outside", "L/memo.txt": "memo" });
  const program = await start(home);
  const { session } = program;
  try {
    // xclip keeps offering in the background; the run's marker lets the harness end it.
    const offer = spawn("xclip", ["-selection", "clipboard", "-i", "-t", "text/uri-list"], {
      stdio: ["pipe", "ignore", "ignore"],
      env: { ...process.env, TANDEMIX_E2E_RUN: home },
    });
    offer.stdin.end(`file://${home}/outside/a%20b.txt\r\n`);
    await once(offer, "exit");
    keys("Tab");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.active === "right");
    keys("ctrl+v");
    await rowsAre(session, "right", ["a b.txt"]);
    assert.equal(readFileSync(join(home, "R", "a b.txt"), "utf8"), "from outside");

    keys("Tab");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.active === "left");
    await cursorOn(session, "memo.txt");
    keys("ctrl+c", "Tab");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.active === "right");
    keys("ctrl+v");
    await rowsAre(session, "right", ["a b.txt", "memo.txt"]);
    assert.deepEqual([readFileSync(join(home, "R", "memo.txt"), "utf8"), existsSync(join(home, "L", "memo.txt"))], ["memo", true]);
  } finally {
    await stop(program);
  }
});

// The centre of a row by its name, or of the pane's empty area below its rows.
const pointOf = (session, side, name) =>
  session.execute(
    (side, name) => {
      const pane = document.querySelector(`.pane[data-pane='${side}']`);
      if (name === null) {
        const r = pane.querySelector(".table-scroll").getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.bottom - 30) };
      }
      const row = [...pane.querySelectorAll(".row")].find((e) => e.querySelector(".name").lastChild.textContent.trim() === name);
      const r = row.getBoundingClientRect();
      return { x: Math.round(r.left + Math.min(r.width / 2, 60)), y: Math.round(r.top + r.height / 2) };
    },
    side,
    name,
  );

const ALT = "\uE00A";
const mouse = (actions) => ({ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions });
const move = (p, dx = 0, dy = 0) => ({ type: "pointerMove", x: p.x + dx, y: p.y + dy, origin: "viewport", duration: 50 });

// Presses on `from` and moves to `to`, leaving the button down so that the page can be read
// mid-drag; `alt` holds Alt from the last move on.
async function dragTo(session, from, to, { alt = false } = {}) {
  const pointer = [move(from), { type: "pointerDown", button: 0 }, move(from, 8, 0), move(from, 20, 5), move(to, 0, -3), move(to)];
  const sources = [mouse(pointer)];
  if (alt) sources.push({ type: "key", id: "keyboard", actions: [...pointer.slice(0, -1).map(() => ({ type: "pause" })), { type: "keyDown", value: ALT }] });
  await session.request("POST", "/actions", { actions: sources });
  if (alt) await session.request("POST", "/actions", { actions: [mouse([move(to, 1, 1)]), { type: "key", id: "keyboard", actions: [{ type: "pause" }] }] });
}

async function drop(session) {
  try {
    await session.request("POST", "/actions", { actions: [mouse([{ type: "pointerUp", button: 0 }])] });
  } finally {
    await session.request("DELETE", "/actions");
  }
}

const dragState = (session) =>
  session.execute(() => ({
    right: document.querySelector(".pane[data-pane='right']").className,
    left: document.querySelector(".pane[data-pane='left']").className,
    over: [...document.querySelectorAll(".row.dnd-over")].map((r) => r.querySelector(".name").lastChild.textContent.trim()),
    body: document.body.className,
    // The indicator as drawn: the style sheet's rule reaches the pane.
    outline: getComputedStyle(document.querySelector(".pane[data-pane='right']")).outlineStyle,
  }));

test("rows dragged with the mouse move, or copy in copy mode and with Alt move; the mode is kept", async () => {
  const home = homeWith({ "L/x.txt": "x", "L/y.txt": "y", "L/z.txt": "z", "R/sub/": null });
  const L = join(home, "L");
  const R = join(home, "R");
  let program = await start(home);
  try {
    const { session } = program;
    await rowsAre(session, "left", ["x.txt", "y.txt", "z.txt"]);
    await rowsAre(session, "right", ["sub"]);
    await dragTo(session, await pointOf(session, "left", "x.txt"), await pointOf(session, "right", null));
    const mid = await dragState(session);
    await both(session, "fileops-drag-move");
    await drop(session);
    assert.match(mid.right, /\bdnd-target\b.*\bdnd-move\b/);
    assert.equal(mid.outline, "solid");
    assert.match(mid.body, /\bdragging\b/);
    await rowsAre(session, "right", ["sub", "x.txt"]);
    assert.deepEqual([existsSync(join(L, "x.txt")), readFileSync(join(R, "x.txt"), "utf8")], [false, "x"]);

    await dragTo(session, await pointOf(session, "left", "z.txt"), await pointOf(session, "right", "sub"));
    const overSub = await dragState(session);
    await both(session, "fileops-drag-over-folder");
    await drop(session);
    assert.deepEqual(overSub.over, ["sub"]);
    await until(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.every((e) => e.name !== "z.txt"));
    assert.equal(readFileSync(join(R, "sub", "z.txt"), "utf8"), "z");

    const button = () => session.execute(() => document.querySelector("button[title^='Maus-Drag']")?.title);
    assert.equal(await button(), "Maus-Drag: Verschieben (Alt = Kopieren)");
    await session.execute(() => document.querySelector("button[title^='Maus-Drag']").click());
    assert.equal(await button(), "Maus-Drag: Kopieren (Alt = Verschieben)");

    await dragTo(session, await pointOf(session, "left", "y.txt"), await pointOf(session, "right", null));
    const copying = await dragState(session);
    await drop(session);
    assert.match(copying.right, /\bdnd-copy\b/);
    await rowsAre(session, "right", ["sub", "x.txt", "y.txt"]);
    assert.deepEqual([readFileSync(join(L, "y.txt"), "utf8"), readFileSync(join(R, "y.txt"), "utf8")], ["y", "y"]);
    await both(session, "fileops-drag-copy-done");

    await dragTo(session, await pointOf(session, "left", "y.txt"), await pointOf(session, "left", null));
    await drop(session);
    await sleep(500);
    assert.deepEqual(readdirSync(L).sort(), ["y.txt"]);

    writeFileSync(join(L, "w.txt"), "w");
    await session.executeAsync(async () => window.__TANDEMIX_STORE__.reloadPane("left"));
    await dragTo(session, await pointOf(session, "left", "w.txt"), await pointOf(session, "right", null), { alt: true });
    const altMid = await dragState(session);
    await drop(session);
    assert.match(altMid.right, /\bdnd-move\b/);
    await until(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.every((e) => e.name !== "w.txt"));
    assert.deepEqual([existsSync(join(L, "w.txt")), readFileSync(join(R, "w.txt"), "utf8")], [false, "w"]);
    assert.deepEqual(await dialogs(session), []);

    await stop(program, { keepHome: true });
    program = await start(home);
    assert.equal(
      await program.session.execute(() => document.querySelector("button[title^='Maus-Drag']")?.title),
      "Maus-Drag: Kopieren (Alt = Verschieben)",
    );
  } finally {
    await stop(program);
  }
});
