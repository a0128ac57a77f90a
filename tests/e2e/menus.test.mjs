// What the window offers can be reached and works: the menu bar above the page (a real click and
// F10), the keys the function-key bar names, the row menu, and the hint under a refused folder.
// Input is real X input (xdotool), as a user's.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, programPath, showFolders, startProgram, stopProgram, waitFor, waitForPanes } from "./harness.mjs";
import { centreOf } from "./pointer.mjs";
import { terminalOf } from "./terminal.mjs";
import { keys, pageOffset, rightClickAt, xWindow } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const english = { GTK_THEME: undefined, LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };

/** A home whose work/ holds a.txt and sub/. */
function homeWithWork() {
  const home = freshHome();
  const work = join(home, "work");
  mkdirSync(join(work, "sub"), { recursive: true });
  writeFileSync(join(work, "a.txt"), "a");
  return { home, work };
}

async function startIn(home, folder, options = {}) {
  const program = await startProgram({ home, env: english, ...options });
  try {
    await waitForPanes(program.session);
    await showFolders(program.session, folder, folder, "a.txt");
  } catch (error) {
    await stopProgram(program);
    throw error;
  }
  return program;
}

// The ids of the shown top-level windows whose title is exactly `title`.
function windowsTitled(title) {
  try {
    const found = execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { encoding: "utf8" }).trim();
    return found === "" ? [] : found.split("\n");
  } catch {
    return []; // xdotool answers 1 when it finds none
  }
}

// The first shown window titled `title`, once there is one (waits up to 10 s).
async function windowTitled(title) {
  for (let i = 0; i < 100; i++) {
    const found = windowsTitled(title);
    if (found.length > 0) return found[0];
    await sleep(100);
  }
  throw new Error(`no window titled ${title} appeared`);
}

// Escape to the window, which closes it.
async function closeWithEscape(id, title) {
  execFileSync("xdotool", ["windowactivate", "--sync", id, "key", "Escape"]);
  for (let i = 0; i < 100 && windowsTitled(title).length > 0; i++) await sleep(100);
  assert.deepEqual(windowsTitled(title), [], `${title} is closed`);
}

const aboutWindow = () => windowTitled("About Tandemix");
const closeAbout = (id) => closeWithEscape(id, "About Tandemix");

const tabCount = (session) => session.execute(() => window.__TANDEMIX_STORE__.appStore.tabs.left.length);

test("the menu bar opens with a click and with F10, its About opens the About window, and keys stay the page's", async () => {
  const { home, work } = homeWithWork();
  const program = await startIn(home, work);
  const { session } = program;
  try {
    // The bar takes a strip above the page.
    const { id } = xWindow();
    execFileSync("xdotool", ["windowactivate", "--sync", id]);
    const offset = await pageOffset(session, id);
    assert.ok(offset.y >= 15 && offset.y <= 60, `the page starts ${offset.y} px below the window's top`);

    // A click on the first menu's title opens it; its first item is About.
    execFileSync("xdotool", ["mousemove", "--window", id, "20", String(Math.round(offset.y / 2)), "click", "1"]);
    await sleep(500);
    execFileSync("xdotool", ["mousemove", "--window", id, "40", String(offset.y + 14), "click", "1"]);
    await closeAbout(await aboutWindow());

    // F10 opens the same menu for the keyboard.
    keys("F10");
    await sleep(500);
    execFileSync("xdotool", ["key", "--delay", "100", "Down", "Return"]);
    await closeAbout(await aboutWindow());

    // Afterwards the page has the keys again.
    const before = await tabCount(session);
    keys("ctrl+t");
    await waitFor(session, (n) => window.__TANDEMIX_STORE__.appStore.tabs.left.length === n + 1, 15000, before);
  } finally {
    await stopProgram(program);
  }
});

test("Super+T opens a terminal in the active pane's folder, and the row menu offers no alias", async () => {
  const { home, work } = homeWithWork();
  const program = await startIn(home, work);
  const { session } = program;
  try {
    keys("super+t");
    const terminal = await terminalOf(home);
    assert.equal(readlinkSync(`/proc/${terminal}/cwd`), work);
    process.kill(terminal, "SIGTERM");

    await rightClickAt(session, await centreOf(session, ".pane[data-pane='left'] .row", "a.txt"));
    const labels = await waitFor(session, () => {
      const items = [...document.querySelectorAll(".ctx-menu .ctx-item")].map((e) => e.textContent);
      return items.length > 0 && items;
    });
    assert.ok(labels.includes("Symlink → right"), labels.join(", "));
    assert.deepEqual(labels.filter((label) => /alias/i.test(label)), []);
  } finally {
    await stopProgram(program);
  }
});

// The keys of the two bars that no other test presses for real.
test("the bars' keys act as the bars say: F1, F3, Space, /, Ctrl+., Ctrl+Shift+R, Ctrl+R, Ctrl+2, Ctrl+⌫", async () => {
  const { home, work } = homeWithWork();
  writeFileSync(join(work, "b.txt"), "b");
  const program = await startIn(home, work);
  const { session } = program;
  const until = (predicate, ...args) => waitFor(session, predicate, 15000, ...args);
  try {
    keys("F1");
    await until(() => document.querySelector(".helpbar") !== null);
    keys("F1");
    await until(() => document.querySelector(".helpbar") === null);

    // Quick Look shows the cursor entry in a window named after it; Escape closes it.
    for (const key of ["F3", "space"]) {
      keys(key);
      await closeWithEscape(await windowTitled("a.txt"), "a.txt");
    }

    keys("slash");
    await until(() => document.activeElement?.classList.contains("filter-input"));
    await session.execute(() => document.activeElement.blur());

    keys("ctrl+period");
    await until(() => window.__TANDEMIX_STORE__.appStore.showHidden === true);

    // Refresh shows a file that arrived while the pane was not watching.
    await session.executeAsync(() => window.__TANDEMIX__.invoke("unwatch_pane", { paneId: "left" }));
    writeFileSync(join(work, "new.txt"), "n");
    keys("ctrl+shift+r");
    await until(() => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "new.txt"));

    keys("ctrl+t", "ctrl+1");
    await until(() => window.__TANDEMIX_STORE__.appStore.activeTab.left === 0);
    keys("ctrl+2");
    await until(() => window.__TANDEMIX_STORE__.appStore.activeTab.left === 1);

    keys("ctrl+r");
    await until(() => document.querySelector(".modal-rename2") !== null);
    keys("Escape");
    await until(() => document.querySelector(".modal-backdrop") === null);

    // Ctrl+⌫ is the delete key: it asks before moving b.txt to the trash.
    await session.execute(() => {
      const store = window.__TANDEMIX_STORE__;
      store.selectOnly("left", store.appStore.left.entries.findIndex((e) => e.name === "b.txt"));
    });
    keys("ctrl+BackSpace");
    const asked = await until(() => document.querySelector(".modal")?.textContent);
    assert.match(asked, /b\.txt/);
    keys("Escape");
    await until(() => document.querySelector(".modal-backdrop") === null);
    assert.equal(existsSync(join(work, "b.txt")), true);
  } finally {
    await stopProgram(program);
  }
});

test("a folder whose permissions refuse the user shows why, with no button to settings", async () => {
  const { home, work } = homeWithWork();
  const locked = join(work, "locked");
  mkdirSync(locked);
  chmodSync(locked, 0o000);
  // Without the two capabilities root is refused as any other user is (the tests run as root).
  const script = join(home, "unprivileged-tandemix");
  writeFileSync(script, `#!/bin/sh\nexec /usr/bin/setpriv --bounding-set=-dac_override,-dac_read_search -- '${programPath}' "$@"\n`, { mode: 0o755 });
  const program = await startIn(home, work, { binary: script });
  const { session } = program;
  try {
    await session.executeAsync((folder) => window.__TANDEMIX_STORE__.navigateTo("left", folder), locked);
    const line = await waitFor(session, () => {
      const error = document.querySelector(".pane[data-pane='left'] .table-scroll .error");
      return error && { text: error.textContent, buttons: error.querySelectorAll("button").length };
    });
    assert.match(line.text, /^Access denied\. The folder's permissions do not let your user account open it\./);
    assert.match(line.text, /ermission denied/);
    assert.equal(line.buttons, 0);
  } finally {
    chmodSync(locked, 0o755);
    await stopProgram(program);
  }
});
