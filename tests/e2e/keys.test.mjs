// The keyboard, type-ahead and the kept workspace and window in the real program. Keys are real X
// key presses (xdotool), so they take the path a user's keys take: GTK, the web view, the page.
// Until the file pane is drawn, the panes are read, and where no key exists driven, through the
// window's store.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, startProgram, stopProgram as stop, waitFor, waitForPanes } from "./harness.mjs";
import { keys, xWindow } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The C locale, where the web engine's default collation is the POSIX one.
const cLocale = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };

/** A home with work/: five files of different sizes, sub/ and big/ (600 files). */
function homeWithFolder() {
  const home = freshHome();
  const work = join(home, "work");
  mkdirSync(join(work, "sub"), { recursive: true });
  writeFileSync(join(work, "sub", "inner.txt"), "x");
  for (const [name, size] of [["apple", 5], ["Banana", 30], ["cherry", 10], ["file2", 20], ["file10", 1]]) {
    writeFileSync(join(work, name), "x".repeat(size));
  }
  mkdirSync(join(work, "big"));
  for (let i = 0; i < 600; i++) writeFileSync(join(work, "big", `n${String(i).padStart(3, "0")}`), "");
  return { home, work };
}

async function start(home) {
  const program = await startProgram({ home, env: cLocale });
  await waitFor(program.session, (h) => {
    const s = window.__TANDEMIX_STORE__?.appStore;
    return s && s.left.cwd === h && s.right.cwd === h && !s.left.loading && !s.right.loading;
  }, 15000, home).catch(async () => {
    // A restored workspace opens other folders; waiting for both listings is enough then.
    await waitForPanes(program.session);
  });
  return program;
}


const pane = (session, side = "left") =>
  session.execute((side) => {
    const s = window.__TANDEMIX_STORE__.appStore;
    const p = s[side];
    return {
      cwd: p.cwd,
      names: p.entries.map((e) => e.name),
      cursor: p.cursor,
      cursorName: p.entries[p.cursor]?.name,
      selected: [...p.selected].map((path) => path.slice(path.lastIndexOf("/") + 1)),
      loading: p.loading,
      tabs: s.tabs[side].length,
      activeTab: s.activeTab[side],
    };
  }, side);

const until = (session, predicate, ...args) => waitFor(session, predicate, 15000, ...args);

test("keys open folders, go up, select, search by typing and handle tabs", async () => {
  const { home, work } = homeWithFolder();
  const program = await start(home);
  const { session } = program;
  try {
    assert.equal((await pane(session)).cursorName, "work");
    keys("Return");
    await until(session, (w) => window.__TANDEMIX_STORE__.appStore.left.cwd === w, work);
    assert.deepEqual((await pane(session)).names, ["big", "sub", "apple", "Banana", "cherry", "file2", "file10"]);

    keys("Down", "Down", "Up");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.left.cursor === 1);
    assert.deepEqual((await pane(session)).selected, ["sub"]);
    keys("Return");
    await until(session, (w) => window.__TANDEMIX_STORE__.appStore.left.cwd === w + "/sub", work);
    keys("BackSpace");
    await until(session, (w) => window.__TANDEMIX_STORE__.appStore.left.cwd === w, work);
    // Back, as the path bar's "←" does.
    await session.executeAsync(() => window.__TANDEMIX_STORE__.goBack("left"));
    assert.equal((await pane(session)).cwd, join(work, "sub"));
    keys("ctrl+Up");
    await until(session, (w) => window.__TANDEMIX_STORE__.appStore.left.cwd === w, work);

    keys("f", "i");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.left.cursor === 5);
    assert.deepEqual((await pane(session)).selected, ["file2"]);
    await sleep(1200);
    keys("c");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.left.cursor === 4);
    assert.deepEqual((await pane(session)).selected, ["cherry"]);

    keys("ctrl+t");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.tabs.left.length === 2);
    assert.equal((await pane(session)).activeTab, 1);
    keys("ctrl+1");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.activeTab.left === 0);
    keys("ctrl+w");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.tabs.left.length === 1);
    await sleep(500);
    assert.equal(await session.title(), "Tandemix");
    assert.equal(xWindow().width > 0, true);

    keys("Tab", "Down");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.right.cursor === 1);
    assert.equal(await session.execute(() => window.__TANDEMIX_STORE__.appStore.active), "right");

    // A position that would put the title bar below the screen centres the window instead.
    await session.executeAsync(() => window.__TANDEMIX__.shell("window", "set_position", { x: 40, y: 5000 }));
    let placed;
    for (let i = 0; i < 50 && !(placed?.frameX > 40); i++) {
      await sleep(100);
      placed = xWindow();
    }
    assert.ok(placed.frameX > 40 && placed.frameY >= 0 && placed.frameY < 1200, JSON.stringify(placed));
  } finally {
    await stop(program);
  }
});

test("the workspace and the window come back the same over three restarts", async () => {
  const { home, work } = homeWithFolder();
  let program = await start(home);
  let { session } = program;
  try {
    keys("Return");
    await until(session, (w) => window.__TANDEMIX_STORE__.appStore.left.cwd === w, work);
    keys("ctrl+t");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.tabs.left.length === 2 && !window.__TANDEMIX_STORE__.appStore.left.loading);
    await session.execute(() => {
      const store = window.__TANDEMIX_STORE__;
      store.sortBy("left", "size");
      store.sortBy("left", "size");
      store.setFilter("left", "e");
    });
    keys("ctrl+b", "Tab");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.active === "right" && !window.__TANDEMIX_STORE__.appStore.sidebarVisible);
    await session.execute(() => document.querySelectorAll(".toolbar .tb-glyph")[6].click());
    await session.executeAsync(async () => {
      await window.__TANDEMIX__.shell("window", "set_size", { width: 1000, height: 700 });
      await window.__TANDEMIX__.shell("window", "set_position", { x: 40, y: 50 });
    });
    await until(session, () => {
      const saved = JSON.parse(localStorage.getItem("tandemix:window:v1") ?? "null");
      return saved && saved.width === 1000 && saved.height === 700 && saved.x === 40 && saved.y === 50;
    });
    const first = xWindow();
    assert.ok(first.frameTop > 0, "the window has a frame");
    assert.deepEqual([first.width, first.height, first.frameX, first.frameY], [1000, 700, 40, 50]);
    await sleep(500); // the workspace's own 300 ms

    for (let round = 1; round <= 3; round++) {
      await stop(program, { keepHome: true });
      program = await start(home);
      session = program.session;
      await until(session, () => window.__TANDEMIX_STORE__.appStore.tabs.left.length === 2);
      const restored = await session.execute(() => {
        const s = window.__TANDEMIX_STORE__.appStore;
        return {
          tabs: s.tabs.left.length,
          activeTab: s.activeTab.left,
          sort: [s.left.sortKey, s.left.sortDir],
          filter: s.left.filter,
          names: s.left.entries.map((e) => e.name),
          sidebarVisible: s.sidebarVisible,
          extendedView: s.extendedView,
          active: s.active,
          cwd: s.left.cwd,
        };
      });
      assert.deepEqual(restored, {
        tabs: 2,
        activeTab: 1,
        sort: ["size", "desc"],
        filter: "e",
        names: ["file2", "cherry", "apple", "file10"],
        sidebarVisible: false,
        extendedView: true,
        active: "right",
        cwd: work,
      }, `round ${round}`);
      // The saved size and position are applied once the page has started; give the window
      // manager the moment it takes.
      let now;
      for (let i = 0; i < 50; i++) {
        now = xWindow();
        if (now.width === first.width && now.height === first.height && now.frameX === first.frameX && now.frameY === first.frameY) break;
        await sleep(100);
      }
      assert.deepEqual([now.width, now.height, now.frameX, now.frameY, now.frameTop], [first.width, first.height, first.frameX, first.frameY, first.frameTop], `round ${round}`);
      await sleep(500); // whatever the restore saved is written before the next stop
    }
  } finally {
    await stop(program);
  }
});
