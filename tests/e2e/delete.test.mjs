// Deleting from the page in the real program with real keys and clicks: the question, the undo
// with Ctrl+Z and Ctrl+Shift+Z, Shift skipping the question, the earlier deletion reaching the Trash, and a
// protected file deleted through the administrator offer (pkexec is the recording fake, which
// runs the script as this user); the end of a (shortened) undo time on a volume with a Trash and
// on one without.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, gioTrash, rootOnly, saveScreenshot, startProgram, waitFor } from "./harness.mjs";
import { keys } from "./xkeys.mjs";
import { recordedCalls } from "./fake_log.mjs";

const pkexecFake = new URL("../fakes/pkexec", import.meta.url).pathname;
const english = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined, GTK_THEME: undefined };

const rows = (session) =>
  session.execute(() => [...document.querySelectorAll(".pane[data-pane='left'] .row")].map((r) => r.querySelector(".name").lastChild.textContent));

const centre = (session, selector, text) =>
  session.execute(
    (selector, text) => {
      const found = [...document.querySelectorAll(selector)].find((e) => (e.querySelector(".name")?.lastChild ?? e).textContent.trim() === text);
      if (!found) return null;
      const r = found.getBoundingClientRect();
      return { x: Math.round(r.left + Math.min(r.width / 2, 40)), y: Math.round(r.top + r.height / 2) };
    },
    selector,
    text,
  );

async function click(session, selector, text, count = 1) {
  const point = await centre(session, selector, text);
  assert.ok(point, `nothing to click: ${selector} ${text}`);
  const presses = [];
  for (let i = 0; i < count; i++) presses.push({ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 });
  // Each click waits out the double-click time: a row moving up under the pointer after a
  // deletion would otherwise take two single clicks for a double click and open the file.
  const actions = [{ type: "pause", duration: 600 }, { type: "pointerMove", x: point.x, y: point.y, origin: "viewport" }, ...presses];
  await session.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
}

const dialog = (session) =>
  session.execute(() => {
    const box = document.querySelector(".modal");
    return box ? { title: box.querySelector("h2")?.textContent, buttons: [...box.querySelectorAll("button")].map((b) => b.textContent) } : null;
  });
const waitDialog = (session, title) => waitFor(session, (title) => document.querySelector(".modal h2")?.textContent === title, 15000, title);
const waitNoDialog = (session) => waitFor(session, () => !document.querySelector(".modal"));
const waitRows = (session, want) =>
  waitFor(session, (want) => JSON.stringify([...document.querySelectorAll(".pane[data-pane='left'] .row")].map((r) => r.querySelector(".name").lastChild.textContent)) === want, 15000, JSON.stringify(want));
const undoEnabled = (session) =>
  session.execute(() => [...document.querySelectorAll(".toolbar button")].find((b) => b.textContent.trim() === "↶")?.disabled === false);

test("Delete asks and Ctrl+Z brings it back; Shift asks nothing; the protected file goes as administrator", { skip: rootOnly("chattr +i needs root") }, async () => {
  const home = freshHome();
  const programs = join(home, "programs");
  mkdirSync(programs);
  symlinkSync(pkexecFake, join(programs, "pkexec"));
  for (const [name, path] of [["sh", "/bin/sh"], ["chattr", "/usr/bin/chattr"], ["find", "/usr/bin/find"], ["rm", "/bin/rm"], ["ls", "/bin/ls"]]) symlinkSync(path, join(programs, name));
  const work = join(home, "work");
  mkdirSync(work);
  for (const name of ["a.txt", "b.txt", "c.txt", "locked.txt"]) writeFileSync(join(work, name), `content of ${name}`);
  const locked = join(work, "locked.txt");
  execFileSync("chattr", ["+i", locked]);

  const program = await startProgram({ home, env: english, args: [`--program-folder=${programs}`] });
  const { session } = program;
  try {
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .row").length > 0);
    await click(session, ".pane[data-pane='left'] .row", "work", 2);
    await waitRows(session, ["a.txt", "b.txt", "c.txt", "locked.txt"]);
    assert.equal(await undoEnabled(session), false);

    await click(session, ".pane[data-pane='left'] .row", "a.txt");
    keys("Delete");
    await waitDialog(session, "Move to Trash?");
    await click(session, ".modal button", "Delete");
    await waitRows(session, ["b.txt", "c.txt", "locked.txt"]);
    assert.equal(existsSync(join(work, "a.txt")), false);
    assert.equal(await undoEnabled(session), true);
    keys("ctrl+z");
    await waitRows(session, ["a.txt", "b.txt", "c.txt", "locked.txt"]);
    assert.equal(readFileSync(join(work, "a.txt"), "utf8"), "content of a.txt");

    await click(session, ".pane[data-pane='left'] .row", "b.txt");
    keys("shift+Delete");
    await waitRows(session, ["a.txt", "c.txt", "locked.txt"]);
    assert.equal(await dialog(session), null);
    await click(session, ".pane[data-pane='left'] .row", "c.txt");
    keys("F8");
    await waitDialog(session, "Move to Trash?");
    await click(session, ".modal button", "Delete");
    await waitRows(session, ["a.txt", "locked.txt"]);
    const trashed = join(home, ".local/share/Trash/files/b.txt");
    for (let i = 0; i < 50 && !existsSync(trashed); i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(readFileSync(trashed, "utf8"), "content of b.txt");
    keys("ctrl+z");
    await waitRows(session, ["a.txt", "c.txt", "locked.txt"]);
    assert.equal(existsSync(join(work, "b.txt")), false);
    // With Shift held the key is "Z": it undoes as well.
    await click(session, ".pane[data-pane='left'] .row", "c.txt");
    keys("shift+Delete");
    await waitRows(session, ["a.txt", "locked.txt"]);
    keys("ctrl+shift+z");
    await waitRows(session, ["a.txt", "c.txt", "locked.txt"]);
    assert.equal(readFileSync(join(work, "c.txt"), "utf8"), "content of c.txt");

    await click(session, ".pane[data-pane='left'] .row", "locked.txt");
    keys("F8");
    await waitDialog(session, "Move to Trash?");
    await click(session, ".modal button", "Delete");
    await waitFor(session, () => [...document.querySelectorAll(".modal button")].some((b) => b.textContent === "Delete as admin"));
    assert.match(await session.execute(() => document.querySelector(".modal").textContent), /"locked.txt" is protected and cannot be moved to the Trash/);
    await saveScreenshot(session, "delete-admin-offer-light.png");
    await session.execute(() => {
      const buttons = [...document.querySelectorAll(".toolbar .tb-glyph")];
      buttons[13].click();
      buttons[13].click();
    });
    await waitFor(session, () => document.documentElement.dataset.theme === "dark");
    await saveScreenshot(session, "delete-admin-offer-dark.png");
    await click(session, ".modal button", "Delete as admin");
    await waitRows(session, ["a.txt", "c.txt"]);
    await waitNoDialog(session);
    assert.equal(existsSync(locked), false);
    const calls = recordedCalls(join(programs, "pkexec.log"));
    assert.equal(calls.length, 1);
    assert.deepEqual(calls[0].slice(4), ["tandemix-admin-delete", locked]);
  } finally {
    if (existsSync(locked)) execFileSync("chattr", ["-i", locked]);
    await program.stop();
  }
});

// A short undo time (a test setting the program honours only under automation) lets the test
// watch the deletion end: the desktop's own Trash tool then lists the file under its name and
// puts it back into its folder.
test("after the undo time a deleted file is in the desktop's Trash under its name, and its Restore puts it back", async () => {
  const home = freshHome();
  const work = join(home, "work");
  mkdirSync(work);
  writeFileSync(join(work, "Brief.md"), "dear reader");
  writeFileSync(join(work, "keep.txt"), "kept");
  const program = await startProgram({ home, env: english, args: ["--undo-seconds=3"] });
  const { session } = program;
  try {
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .row").length > 0);
    await click(session, ".pane[data-pane='left'] .row", "work", 2);
    await waitRows(session, ["Brief.md", "keep.txt"]);
    await click(session, ".pane[data-pane='left'] .row", "Brief.md");
    keys("F8");
    await waitDialog(session, "Move to Trash?");
    await click(session, ".modal button", "Delete");
    await waitRows(session, ["keep.txt"]);
    const trashed = join(home, ".local/share/Trash/files/Brief.md");
    for (let i = 0; i < 150 && !existsSync(trashed); i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(readFileSync(trashed, "utf8"), "dear reader");
    assert.deepEqual(readdirSync(join(home, ".local/share/Tandemix/Undo")), []);

    const gio = (...args) => gioTrash(home, ...args);
    const listed = gio("--list");
    assert.ok(listed.split("\n").includes(`trash:///Brief.md\t${join(work, "Brief.md")}`), listed);
    gio("--restore", "trash:///Brief.md");
    assert.equal(readFileSync(join(work, "Brief.md"), "utf8"), "dear reader");
    await waitRows(session, ["Brief.md", "keep.txt"]);
  } finally {
    await program.stop();
  }
});

// The run is root in a private mount namespace: the tmpfs is the test's own.
test("on a tmpfs the question says there is no Trash, and the item is gone for good after the undo time", async () => {
  const home = freshHome();
  const mem = join(home, "mem");
  mkdirSync(mem);
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=1m", "none", mem]);
  writeFileSync(join(mem, "m.txt"), "memory");
  const program = await startProgram({ home, env: english, args: ["--undo-seconds=3"] });
  const { session } = program;
  try {
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .row").length > 0);
    await click(session, ".pane[data-pane='left'] .row", "mem", 2);
    await waitRows(session, ["m.txt"]);
    await click(session, ".pane[data-pane='left'] .row", "m.txt");
    keys("Delete");
    await waitDialog(session, "Delete permanently?");
    assert.equal(
      await session.execute(() => document.querySelector(".modal p.pre-wrap").textContent),
      '"m.txt" is on a drive without a Trash. The deletion can be undone for ten minutes; after that the item is deleted permanently.',
    );
    await click(session, ".modal button", "Delete permanently");
    await waitRows(session, []);
    let left = readdirSync(mem);
    for (let i = 0; i < 150 && left.length > 0; i++) {
      await new Promise((r) => setTimeout(r, 100));
      left = readdirSync(mem);
    }
    assert.deepEqual(left, []);
    assert.equal(existsSync(join(home, ".local/share/Trash/files/m.txt")), false);
  } finally {
    await program.stop();
    try {
      execFileSync("umount", ["-l", mem]);
    } catch {}
  }
});
