// A copy of a folder of many small files, started with F5 in the real program: the job bar's
// count moves while it runs, and Cancel ends it at once without leaving a partial file under a
// final name. Packing such a folder with Ctrl+E shows in the same bar and its Cancel leaves nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, startProgram, stopProgram as stop, showFolders, waitFor, waitForPanes } from "./harness.mjs";
import { keys } from "./xkeys.mjs";

const FILES = 20_000;
// Big enough that the copy lasts well beyond the cancel at 1 s on a fast disk.
const SIZE = 48 * 1024;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each file's content differs from the others' (its number at the start).
function makeFolder(folder) {
  mkdirSync(folder, { recursive: true });
  const body = Buffer.alloc(SIZE, "x");
  for (let i = 0; i < FILES; i++) {
    body.write(String(i).padStart(8, "0"), 0);
    writeFileSync(join(folder, `f${i}.bin`), body);
  }
}

// The program with the folder "many" (filled by `fill`) selected in the left pane and an empty
// folder in the right one.
async function startOnMany(fill) {
  const home = freshHome();
  const left = join(home, "left");
  const right = join(home, "right");
  fill(join(left, "many"));
  mkdirSync(right);
  const program = await startProgram({ home });
  try {
    await waitForPanes(program.session);
    await showFolders(program.session, left, right, "many");
  } catch (error) {
    await stop(program);
    throw error;
  }
  return { program, session: program.session, left, right };
}

test("F5 of 20,000 files: the count moves, Cancel at 1 s ends the job within a second, nothing partial", async () => {
  const { program, session, left, right } = await startOnMany(makeFolder);
  try {
    // The page keeps the job's events and samples the bar's text on its own clock.
    await session.executeAsync(async () => {
      window.__events = [];
      window.__counts = [];
      await window.__TANDEMIX__.listen("job-progress", (e) => window.__events.push(e.payload));
      window.__sampler = setInterval(() => {
        const text = document.querySelector(".jobbar .prog")?.textContent;
        if (text) window.__counts.push(text);
      }, 20);
    });
    keys("F5");
    await waitFor(session, () => document.querySelector(".jobbar") !== null, 30000);
    await sleep(1000);
    // From just before the click to the bar's end, as the page sees it.
    const clicked = Date.now();
    const ended = await session.executeAsync(async () => {
      [...document.querySelectorAll(".jobbar button")].pop().click();
      while (window.__TANDEMIX_STORE__.appStore.job !== null) await new Promise((r) => setTimeout(r, 5));
      return true;
    });
    const took = Date.now() - clicked;
    assert.ok(ended);
    assert.ok(took <= 1000, `the job ended ${took} ms after the click`);

    const { events, counts } = await session.execute(() => {
      clearInterval(window.__sampler);
      return { events: window.__events, counts: window.__counts };
    });
    const last = events[events.length - 1];
    assert.deepEqual([last.finished, last.cancelled, last.error], [true, true, null], JSON.stringify(last));
    const shown = new Set(counts.map((text) => /(\d+) Dateien kopiert/.exec(text)?.[1]).filter(Boolean));
    assert.ok(shown.size > 1, `the bar's counts: ${[...shown].join(", ")}`);
    assert.ok(events.length < 1000, `${events.length} events for ${FILES} files`);
    await sleep(500);
    assert.deepEqual(await session.execute(() => [...document.querySelectorAll(".modal h2")].map((h) => h.textContent)), [], "no error dialog");

    // What the copy left: only whole files under their own names, fewer than all of them.
    const names = readdirSync(join(right, "many"));
    const copied = names.filter((name) => /^f\d+\.bin$/.test(name));
    assert.deepEqual(names.filter((name) => !copied.includes(name)), [], "no temporary sibling left");
    assert.ok(copied.length < FILES, `all ${FILES} files were copied before the cancel took effect`);
    for (const name of copied) {
      assert.ok(readFileSync(join(right, "many", name)).equals(readFileSync(join(left, "many", name))), `${name} is whole`);
    }
    // Stopped: nothing arrives any more.
    await sleep(1000);
    assert.equal(readdirSync(join(right, "many")).length, names.length);
  } finally {
    await stop(program);
  }
});

test("Ctrl+E of a big folder shows in the job bar, and its Cancel stops the packing and leaves nothing", async () => {
  // Incompressible content keeps the packing busy for seconds, long after the first event.
  const files = 4000;
  const { program, session, left } = await startOnMany((folder) => {
    mkdirSync(folder, { recursive: true });
    for (let i = 0; i < files; i++) writeFileSync(join(folder, `f${i}.bin`), randomBytes(32 * 1024));
  });
  try {
    // The page clicks the bar's Cancel at the run's first event: by then the native run is
    // registered, so the click reaches it however slow the machine is.
    await session.executeAsync(async () => {
      window.__events = [];
      window.__bar = null;
      await window.__TANDEMIX__.listen("job-progress", (e) => {
        window.__events.push(e.payload);
        if (window.__bar === null && !e.payload.finished) {
          window.__bar = document.querySelector(".jobbar .prog")?.textContent ?? "";
          [...document.querySelectorAll(".jobbar button")].pop().click();
        }
      });
    });
    keys("ctrl+e");
    await waitFor(session, () => window.__events.some((e) => e.finished), 60000);
    await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.job === null, 30000);
    const { events, bar } = await session.execute(() => ({ events: window.__events, bar: window.__bar }));
    assert.ok(bar.length > 0, "the job bar showed the packing");
    const last = events[events.length - 1];
    assert.deepEqual([last.finished, last.cancelled, last.error], [true, true, null], JSON.stringify(last));
    assert.ok(Math.max(...events.map((e) => e.filesDone)) < files, "every file was packed before the cancel took effect");
    await sleep(500);
    assert.deepEqual(await session.execute(() => [...document.querySelectorAll(".modal h2")].map((h) => h.textContent)), [], "no error dialog");
    assert.deepEqual(readdirSync(left), ["many"], "no archive and no temporary file");
  } finally {
    await stop(program);
  }
});
