// Copy, move and synchronise as the user starts them in the real program: F5 with its conflict
// question, the job bar of a long copy and its Cancel, and the sync centre's dialog from preview
// to the deletions in the Trash. HOME and XDG_DATA_HOME are the run's own folders (its own Trash
// and browser storage). Until the file pane is drawn, panes are opened and rows selected through
// the window's store; keys are real key presses.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { writeBigFile } from "./big_files.mjs";
import { freshHome, saveScreenshot, startProgram, stopProgram as stop, showFolders, waitFor, waitForPanes } from "./harness.mjs";
import { keys } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = (session, predicate, ...args) => waitFor(session, predicate, 30000, ...args);

async function start(home) {
  const program = await startProgram({ home });
  await waitForPanes(program.session);
  return program;
}

// Clicks the button with this text (in the open dialog when there is one).
async function click(session, text) {
  const found = await session.execute((text) => {
    const boxes = document.querySelectorAll(".modal");
    const scope = boxes.length > 0 ? boxes[boxes.length - 1] : document;
    const button = [...scope.querySelectorAll("button")].find((b) => b.textContent === text);
    button?.click();
    return !!button;
  }, text);
  assert.ok(found, `a button "${text}"`);
}

// The same view in both themes, saved as NAME-light.png and NAME-dark.png.
async function screenshotsInBothThemes(session, name) {
  for (const theme of ["light", "dark"]) {
    await session.execute((theme) => document.documentElement.setAttribute("data-theme", theme), theme);
    await saveScreenshot(session, `${name}-${theme}.png`);
  }
}

// Opens the sync dialog from the left pane's folder towards the right pane (the sync centre's
// arrow in merge mode), makes the preview and answers its counts.
async function previewSync(session) {
  await session.execute(() => {
    window.__TANDEMIX_STORE__.setAppStore("syncMode", "merge");
    document.querySelectorAll(".sync-center button")[1].click();
  });
  await until(session, () => document.querySelector(".modal h2")?.textContent === "Verzeichnis synchronisieren");
  await click(session, "Vorschau erstellen");
  await until(session, () => document.querySelectorAll(".modal-list li").length === 3);
  return session.execute(() => [...document.querySelectorAll(".modal-list li")].map((li) => li.textContent));
}

const dialogTitles = (session) => session.execute(() => [...document.querySelectorAll(".modal h2")].map((h) => h.textContent));

test("F5 onto a name that exists asks, and Keep both copies beside the old file", async () => {
  const home = freshHome();
  const left = join(home, "left");
  const right = join(home, "right");
  mkdirSync(left);
  mkdirSync(right);
  writeFileSync(join(left, "report.pdf"), "the new report");
  writeFileSync(join(right, "report.pdf"), "the old report");
  const program = await start(home);
  const { session } = program;
  try {
    await showFolders(session, left, right, "report.pdf");
    keys("F5");
    await until(session, () => document.querySelector(".modal h2")?.textContent === "Konflikt");
    assert.deepEqual(
      await session.execute(() => [...document.querySelectorAll(".modal-list li")].map((li) => li.textContent)),
      ["report.pdf"],
    );
    await screenshotsInBothThemes(session, "conflict-dialog");
    await click(session, "Beide behalten");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.right.entries.some((e) => e.name === "report copy.pdf"));
    assert.equal(readFileSync(join(right, "report copy.pdf"), "utf8"), "the new report");
    assert.equal(readFileSync(join(right, "report.pdf"), "utf8"), "the old report");
    assert.deepEqual(await dialogTitles(session), []);
  } finally {
    await stop(program);
  }
});

test("a long copy shows its progress in the job bar, and Cancel ends it without an error", async () => {
  const home = freshHome();
  const source = join(home, "left", "big");
  const target = join(home, "right");
  mkdirSync(source, { recursive: true });
  mkdirSync(target);
  // Eight items, so that the fill also rises as items finish (within one item it follows the
  // file being copied, and a fast disk copies a file between two samples).
  const files = Array.from({ length: 8 }, (_, i) => `part-${i + 1}.bin`);
  for (const name of files) writeBigFile(join(source, name), 512 * 1024 * 1024);
  const program = await start(home);
  const { session } = program;
  try {
    await showFolders(session, source, target);
    await session.execute(() => {
      const store = window.__TANDEMIX_STORE__;
      store.selectOnly("left", 0);
      store.selectRange("left", store.appStore.left.entries.length - 1);
    });
    keys("F5");
    await until(session, () => document.querySelector(".jobbar") !== null);
    // The bar as it changes: the fill's share and the progress text.
    const samples = [];
    let shot = false;
    for (let i = 0; i < 600; i++) {
      const sample = await session.execute(() => {
        const bar = document.querySelector(".jobbar");
        if (!bar) return null;
        return {
          kind: bar.querySelector(".job-kind").textContent,
          fill: Number(bar.querySelector(".jobbar-fill").style.getPropertyValue("--progress")),
          text: bar.querySelector(".prog").textContent,
        };
      });
      if (!sample) break;
      samples.push(sample);
      const rose = samples.some((s, k) => k > 0 && s.fill > samples[k - 1].fill && samples[k - 1].fill > 0);
      const counted = new Set(samples.map((s) => /(\d+) Dateien kopiert/.exec(s.text)?.[1])).size > 1;
      if (!shot && samples.length > 3) {
        await screenshotsInBothThemes(session, "job-bar");
        shot = true;
      }
      if (rose && counted) break;
      await sleep(20);
    }
    assert.ok(samples.length > 0 && samples.every((s) => s.kind === "Kopieren"), JSON.stringify(samples.slice(0, 3)));
    assert.ok(samples.some((s, k) => k > 0 && s.fill > samples[k - 1].fill && samples[k - 1].fill > 0), "the fill rose");
    assert.ok(new Set(samples.map((s) => s.text)).size > 1, "the counts changed");
    await session.execute(() => [...document.querySelectorAll(".jobbar button")].pop().click());
    await until(session, () => window.__TANDEMIX_STORE__.appStore.job === null && document.querySelector(".jobbar") === null);
    await sleep(500);
    assert.deepEqual(await dialogTitles(session), [], "no error dialog");
    const copied = readdirSync(target).filter((name) => files.includes(name));
    assert.ok(copied.length < files.length, `copied: ${copied}`);
  } finally {
    await stop(program);
  }
});

test("the sync centre previews, counts and carries out a one-way sync with deletions to the Trash", async () => {
  const home = freshHome();
  const source = join(home, "a", "data");
  const target = join(home, "b", "data");
  mkdirSync(source, { recursive: true });
  mkdirSync(target, { recursive: true });
  const past = new Date("2024-01-01T10:00:00Z");
  writeFileSync(join(source, "new.txt"), "new");
  writeFileSync(join(source, "changed.txt"), "changed in the source");
  writeFileSync(join(target, "changed.txt"), "old");
  utimesSync(join(target, "changed.txt"), past, past);
  for (const folder of [source, target]) {
    writeFileSync(join(folder, "same.txt"), "same");
    utimesSync(join(folder, "same.txt"), past, past);
  }
  writeFileSync(join(target, "extra.txt"), "only in the target");
  const program = await start(home);
  const { session } = program;
  try {
    await showFolders(session, source, target);
    // The sync centre: the mode button to merge, then the arrow towards the right pane.
    await session.execute(() => document.querySelectorAll(".sync-center button")[2].click());
    await session.execute(() => document.querySelectorAll(".sync-center button")[1].click());
    await until(session, () => document.querySelector(".modal h2")?.textContent === "Verzeichnis synchronisieren");
    await click(session, "Vorschau erstellen");
    await until(session, () => document.querySelectorAll(".modal-list li").length === 3);
    assert.deepEqual(
      await session.execute(() => [...document.querySelectorAll(".modal-list li")].map((li) => li.textContent)),
      ["1 zu kopieren", "1 zu aktualisieren", "1 im Ziel zu löschen"],
    );
    await session.execute(() => {
      const label = [...document.querySelectorAll(".modal label")].find((l) => l.textContent.startsWith("Dateien im Ziel löschen"));
      label.querySelector("input").click();
      for (const section of document.querySelectorAll(".modal details")) section.open = true;
    });
    assert.match(await session.execute(() => document.querySelector(".modal p.sync-danger").textContent), /\(in den Papierkorb\)\?$/);
    await screenshotsInBothThemes(session, "sync-dialog");
    await click(session, "Synchronisieren");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.job === null && !document.querySelector(".modal"));
    const contents = (folder) => Object.fromEntries(readdirSync(folder).sort().map((name) => [name, readFileSync(join(folder, name), "utf8")]));
    for (let i = 0; i < 50 && JSON.stringify(contents(target)) !== JSON.stringify(contents(source)); i++) await sleep(100);
    assert.deepEqual(contents(target), contents(source));
    assert.equal(readFileSync(join(home, ".local/share/Trash/files/extra.txt"), "utf8"), "only in the target");
  } finally {
    await stop(program);
  }
});

// An immutable file cannot go to the Trash: the apply says so and never counts it deleted.
test("a deletion the Trash refuses is reported and not counted as done", async (t) => {
  const home = freshHome();
  const source = join(home, "a", "data");
  const target = join(home, "b", "data");
  mkdirSync(source, { recursive: true });
  mkdirSync(target, { recursive: true });
  const locked = join(target, "locked.txt");
  writeFileSync(locked, "stays");
  if (spawnSync("chattr", ["+i", locked]).status !== 0) {
    t.skip("this file system or user cannot make a file immutable");
    return;
  }
  const program = await start(home);
  const { session } = program;
  try {
    await showFolders(session, source, target);
    await session.execute(() => {
      // Every text the job bar shows, as it changes.
      window.__jobTexts = [];
      new MutationObserver(() => {
        const text = document.querySelector(".jobbar .prog")?.textContent;
        if (text && window.__jobTexts.at(-1) !== text) window.__jobTexts.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await previewSync(session);
    await session.execute(() =>
      [...document.querySelectorAll(".modal label")].find((l) => l.textContent.startsWith("Dateien im Ziel löschen")).querySelector("input").click(),
    );
    await click(session, "Synchronisieren");
    await until(session, () => document.querySelector(".modal h2")?.textContent === "Fehler");
    const message = await session.execute(() => document.querySelector(".modal p").textContent);
    assert.match(message, /^Fehler: NEEDS_ADMIN: /);
    assert.equal(readFileSync(locked, "utf8"), "stays");
    const texts = await session.execute(() => window.__jobTexts);
    assert.ok(texts.length > 0 && !texts.some((text) => text.startsWith("1 /")), JSON.stringify(texts));
  } finally {
    spawnSync("chattr", ["-i", locked]);
    await stop(program);
  }
});

// A file where the target has a folder, identical links to a folder, and a name that is not
// UTF-8: the folder in the way goes to the Trash as a whole before the file is copied, and a
// second preview finds nothing left to do.
test("a sync replaces a folder in the way through the Trash and leaves nothing to do", async () => {
  const home = freshHome();
  const source = join(home, "a", "data");
  const target = join(home, "b", "data");
  const past = new Date("2024-01-01T10:00:00Z");
  const cafe = (folder) => Buffer.concat([Buffer.from(folder + "/caf"), Buffer.from([0xe9]), Buffer.from(".txt")]);
  for (const folder of [source, target]) {
    mkdirSync(join(folder, "photos"), { recursive: true });
    writeFileSync(join(folder, "photos", "1.jpg"), "one");
    utimesSync(join(folder, "photos", "1.jpg"), past, past);
    symlinkSync("photos", join(folder, "current"));
  }
  writeFileSync(join(source, "thing"), "a file now");
  mkdirSync(join(target, "thing", "inner"), { recursive: true });
  writeFileSync(join(target, "thing", "inner", "kept.txt"), "was in the folder");
  writeFileSync(cafe(source), "new bytes");
  writeFileSync(cafe(target), "old");
  utimesSync(cafe(target), past, past);
  const program = await start(home);
  const { session } = program;
  try {
    await showFolders(session, source, target);
    assert.deepEqual(await previewSync(session), ["0 zu kopieren", "2 zu aktualisieren", "1 im Ziel zu löschen"]);
    await click(session, "Synchronisieren");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.job === null && !document.querySelector(".sync-details"));
    await sleep(300);
    assert.deepEqual(await session.execute(() => [...document.querySelectorAll(".modal")].map((m) => m.textContent)), [], "no error dialog");
    assert.equal(readFileSync(join(target, "thing"), "utf8"), "a file now");
    assert.equal(readFileSync(cafe(target), "utf8"), "new bytes");
    assert.equal(readlinkSync(join(target, "current")), "photos");
    const trashed = join(home, ".local/share/Trash/files/thing/inner/kept.txt");
    assert.equal(readFileSync(trashed, "utf8"), "was in the folder");
    assert.deepEqual(await previewSync(session), ["0 zu kopieren", "0 zu aktualisieren", "0 im Ziel zu löschen"]);
    assert.match(await session.execute(() => document.querySelector(".modal").textContent), /Alles ist bereits aktuell\./);
  } finally {
    await stop(program);
  }
});
