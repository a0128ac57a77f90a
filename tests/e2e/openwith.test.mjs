// Open With in the real program: the submenu lists the desktop's applications for the file's type
// from desktop entries of the test's own, the chosen one is started with the file, "Always Open
// With" makes it the default that a double click then uses, and an entry gone since the submenu
// loaded is an error that starts nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";
import { centreOf, clickAt, hoverAt, setTheme } from "./pointer.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const english = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined, XDG_CURRENT_DESKTOP: undefined };

// A home with two recording applications for text/plain (the first the default) and work/ with
// two text files.
function homeWithApplications() {
  const home = freshHome();
  const applications = join(home, ".local", "share", "applications");
  mkdirSync(applications, { recursive: true });
  mkdirSync(join(home, "bin"));
  const entries = {};
  for (const [id, name] of [["first-recorder", "First Recorder"], ["second-recorder", "Second Recorder"]]) {
    const recorder = join(home, "bin", id);
    writeFileSync(recorder, '#!/bin/sh\nfor a in "$@"; do printf \'%s\\n\' "$a"; done >>"$0.log"\n', { mode: 0o755 });
    entries[id] = join(applications, `${id}.desktop`);
    writeFileSync(entries[id], `[Desktop Entry]\nType=Application\nName=${name}\nExec=${recorder} %F\nMimeType=text/plain;\n`);
  }
  execFileSync("update-desktop-database", [applications]);
  mkdirSync(join(home, ".config"));
  writeFileSync(join(home, ".config", "mimeapps.list"), "[Default Applications]\ntext/plain=first-recorder.desktop\n");
  const work = join(home, "work");
  mkdirSync(work);
  writeFileSync(join(work, "notes.txt"), "notes\n");
  writeFileSync(join(work, "other.txt"), "other\n");
  return { home, work, entries, log: (id) => join(home, "bin", `${id}.log`) };
}

// The files a recorder was started with so far, one per line.
const recorded = (path) => (existsSync(path) ? readFileSync(path, "utf8").split("\n").filter(Boolean) : []);

async function waitForRecord(path, count) {
  for (let i = 0; i < 200 && recorded(path).length < count; i++) await sleep(50);
  return recorded(path);
}

const row = (session, name) => centreOf(session, ".pane[data-pane='left'] .row", name);

// The n-th open-with submenu ("Open With" 0, "Always Open With" 1) of the open menu, hovered until
// its applications are loaded; answers their labels.
async function openSubmenu(session, n) {
  const label = await session.execute((n) => {
    const r = document.querySelectorAll(".ctx-menu .ctx-sub")[n].getBoundingClientRect();
    return { x: Math.round(r.left + 30), y: Math.round(r.top + r.height / 2) };
  }, n);
  await hoverAt(session, label);
  await waitFor(session, (n) => document.querySelectorAll(".ctx-menu .ctx-sub")[n].querySelectorAll(".ctx-app").length > 0, 15000, n);
  return session.execute((n) => [...document.querySelectorAll(".ctx-menu .ctx-sub")[n].querySelectorAll(".ctx-app-name")].map((e) => e.textContent), n);
}

async function chooseApplication(session, n, name) {
  const point = await session.execute(
    (n, name) => {
      const app = [...document.querySelectorAll(".ctx-menu .ctx-sub")[n].querySelectorAll(".ctx-app")].find((e) => [name, `${name} (default)`].includes(e.querySelector(".ctx-app-name").textContent));
      if (!app) return { missing: document.querySelector(".ctx-menu")?.outerHTML ?? "no menu" };
      const r = app.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    },
    n,
    name,
  );
  assert.ok(!point.missing, point.missing);
  await clickAt(session, point);
}

test("Open With lists the type's applications, starts the chosen one, makes one the default and refuses one gone since", async () => {
  const fixture = homeWithApplications();
  const notes = join(fixture.work, "notes.txt");
  const program = await startProgram({ home: fixture.home, env: english });
  const { session } = program;
  try {
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .row").length > 0);
    await clickAt(session, await row(session, "work"), { count: 2 });
    await waitFor(session, (w) => document.querySelector(".pane[data-pane='left'] .tab.active")?.title === w, 15000, fixture.work);

    for (const theme of ["light", "dark"]) {
      await setTheme(session, theme);
      await clickAt(session, await row(session, "notes.txt"), { button: 2 });
      const apps = await openSubmenu(session, 0);
      assert.equal(apps[0], "First Recorder (default)");
      assert.ok(apps.includes("Second Recorder"), apps.join(", "));
      await saveScreenshot(session, `openwith-submenu-${theme}.png`);
      if (theme === "light") await session.pressKeys("\uE00C");
    }
    await chooseApplication(session, 0, "Second Recorder");
    assert.deepEqual(await waitForRecord(fixture.log("second-recorder"), 1), [notes]);
    assert.deepEqual(recorded(fixture.log("first-recorder")), []);

    // Always Open With: confirmed, it becomes the default and opens the file.
    await clickAt(session, await row(session, "notes.txt"), { button: 2 });
    await openSubmenu(session, 1);
    await chooseApplication(session, 1, "Second Recorder");
    await waitFor(session, () => !!document.querySelector(".modal .modal-actions button"));
    await saveScreenshot(session, "openwith-set-default-dark.png");
    await session.execute(() => document.querySelector(".modal .modal-actions button").click());
    assert.deepEqual(await waitForRecord(fixture.log("second-recorder"), 2), [notes, notes]);
    assert.match(readFileSync(join(fixture.home, ".config", "mimeapps.list"), "utf8"), /text\/plain=second-recorder\.desktop/);
    await clickAt(session, await row(session, "other.txt"), { count: 2 });
    assert.deepEqual((await waitForRecord(fixture.log("second-recorder"), 3)).at(-1), join(fixture.work, "other.txt"));

    // An entry removed after the submenu was loaded: an error, and nothing starts.
    await clickAt(session, await row(session, "notes.txt"), { button: 2 });
    await openSubmenu(session, 0);
    rmSync(fixture.entries["second-recorder"]);
    await chooseApplication(session, 0, "Second Recorder");
    await waitFor(session, () => document.querySelector(".modal p")?.textContent.startsWith("not an application: "));
    assert.equal(await session.execute(() => document.querySelector(".modal p").textContent), `not an application: ${fixture.entries["second-recorder"]}`);
    await sleep(500);
    assert.equal(recorded(fixture.log("second-recorder")).length, 3);
    assert.equal(recorded(fixture.log("first-recorder")).length, 0);
  } finally {
    await stopProgram(program);
  }
});
