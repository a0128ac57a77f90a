// Batch rename in the real program: Ctrl+R on a selection, operations edited with real input, the
// live preview, the run through temporary names, the list kept for the next opening, a name held
// by an unselected file, and a rename the file system refuses halfway, which is undone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";
import { CTRL, ESCAPE, SHIFT, centreOf, clickAt, fillField, setTheme } from "./pointer.mjs";

const english = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };
const longName = `b${"x".repeat(235)}.txt`; // 240 bytes

function homeWithPhotos() {
  const home = freshHome();
  const photos = join(home, "photos");
  const long = join(home, "long");
  mkdirSync(photos);
  mkdirSync(long);
  for (const n of [1, 2, 3, 5]) writeFileSync(join(photos, `photo ${n}.jpg`), `photo ${n}`);
  writeFileSync(join(long, "a.txt"), "a");
  writeFileSync(join(long, longName), "b");
  return { home, photos, long };
}

const row = (session, side, name) => centreOf(session, `.pane[data-pane='${side}'] .row`, name);

async function openFolder(session, side, name, path) {
  await clickAt(session, await row(session, side, name), { count: 2 });
  await waitFor(session, (side, path) => document.querySelector(`.pane[data-pane='${side}'] .tab.active`)?.title === path, 15000, side, path);
}

async function selectRange(session, side, first, last) {
  await clickAt(session, await row(session, side, first));
  await clickAt(session, await row(session, side, last), { hold: [SHIFT] });
}

async function openDialog(session) {
  await session.pressKeys(CTRL, "r");
  await waitFor(session, () => !!document.querySelector(".modal-rename2"));
}

// A list box of the dialog set as a choice there sets it (the page reads the "change" event).
const choose = (session, selector, value, n = 0) =>
  session.execute(
    (selector, value, n) => {
      const box = document.querySelectorAll(selector)[n];
      box.value = value;
      box.dispatchEvent(new Event("change", { bubbles: true }));
    },
    selector,
    value,
    n,
  );

const clickIn = async (session, selector, n = 0) =>
  clickAt(
    session,
    await session.execute(
      (selector, n) => {
        const r = document.querySelectorAll(selector)[n].getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
      },
      selector,
      n,
    ),
  );

const preview = (session) =>
  session.execute(() => ({
    rows: [...document.querySelectorAll(".rn-pv-row")].map((r) => [r.querySelector(".rn-pv-old").lastChild.textContent, r.querySelector(".rn-pv-new").textContent]),
    status: document.querySelector(".rn-status").textContent,
    runnable: !document.querySelector(".rn-buttons .primary").disabled,
    failure: document.querySelector(".rename-error")?.textContent ?? null,
  }));

const names = (folder) => readdirSync(folder).sort();

test("batch rename renumbers a selection, keeps its list, stops at a taken name and undoes a refused step", async () => {
  const fixture = homeWithPhotos();
  const program = await startProgram({ home: fixture.home, env: english });
  const { session } = program;
  try {
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .row").length > 0);
    await openFolder(session, "left", "photos", fixture.photos);
    await selectRange(session, "left", "photo 1.jpg", "photo 3.jpg");
    await openDialog(session);

    // " \d+$" removed from the base, then " " and the number from 2 added behind it.
    await choose(session, ".rn-op .rn-row select", "base");
    await clickIn(session, ".rn-flags .chk input", 1);
    await fillField(session, ".rn-op input[type='text']", " \\d+$");
    await clickIn(session, ".rn-iconbtn[title='Add operation']");
    await choose(session, ".rn-op-head select", "add", 1);
    await fillField(session, ".rn-op:nth-child(2) input[type='text']", " ", 1);
    await choose(session, ".rn-op:nth-child(2) .rn-row select", "after", 1);
    await fillField(session, ".rn-op:nth-child(2) input[type='number']", "2", 0);
    await fillField(session, ".rn-op:nth-child(2) input[type='number']", "1", 1);
    assert.deepEqual(await preview(session), {
      rows: [
        ["photo 1.jpg", "photo 2.jpg"],
        ["photo 2.jpg", "photo 3.jpg"],
        ["photo 3.jpg", "photo 4.jpg"],
      ],
      status: "Renaming 3 of 3 items",
      runnable: true,
      failure: null,
    });
    for (const theme of ["dark", "light"]) {
      await setTheme(session, theme);
      await saveScreenshot(session, `batch-rename-${theme}.png`);
    }

    await clickIn(session, ".rn-buttons .primary");
    await waitFor(session, () => !document.querySelector(".modal-rename2"));
    assert.deepEqual(names(fixture.photos), ["photo 2.jpg", "photo 3.jpg", "photo 4.jpg", "photo 5.jpg"]);
    await waitFor(session, () => {
      const left = window.__TANDEMIX_STORE__.appStore.left;
      return [...left.selected].map((p) => p.slice(p.lastIndexOf("/") + 1)).sort().join("|") === "photo 2.jpg|photo 3.jpg|photo 4.jpg";
    });

    // The next opening has the same list; starting at 3 meets photo 5.jpg, which is not selected.
    await openDialog(session);
    assert.deepEqual(
      await session.execute(() => [...document.querySelectorAll(".rn-op-head select")].map((s) => s.value)),
      ["replace", "add"],
    );
    assert.equal(await session.execute(() => document.querySelector(".rn-op input[type='text']").value), " \\d+$");
    await fillField(session, ".rn-op:nth-child(2) input[type='number']", "3", 0);
    await clickIn(session, ".rn-buttons .primary");
    await waitFor(session, () => !!document.querySelector(".rename-error"));
    assert.equal((await preview(session)).failure, "Already exists: photo 5.jpg");
    await saveScreenshot(session, "batch-rename-exists-light.png");
    assert.deepEqual(names(fixture.photos), ["photo 2.jpg", "photo 3.jpg", "photo 4.jpg", "photo 5.jpg"]);
    await session.pressKeys(ESCAPE);
    await waitFor(session, () => !document.querySelector(".modal-rename2"));

    // A suffix too long for the second name: the first is renamed, then given its name back.
    await openFolder(session, "right", "long", fixture.long);
    await selectRange(session, "right", "a.txt", longName);
    await openDialog(session);
    await clickIn(session, ".rn-iconbtn[title='Remove operation']", 1);
    await waitFor(session, () => document.querySelectorAll(".rn-op").length === 1);
    await choose(session, ".rn-op-head select", "add");
    await fillField(session, ".rn-op input[type='text']", "_abcdefghijklmnopqrs", 1);
    await setTheme(session, "dark");
    await clickIn(session, ".rn-buttons .primary");
    await waitFor(session, () => !!document.querySelector(".rename-error"));
    assert.equal((await preview(session)).failure, "Error: File name too long (os error 36)");
    await saveScreenshot(session, "batch-rename-error-dark.png");
    assert.deepEqual(names(fixture.long), ["a.txt", longName]);
    assert.ok(!names(fixture.photos).some((n) => n.startsWith(".__rn_")));
  } finally {
    await stopProgram(program);
  }
});
