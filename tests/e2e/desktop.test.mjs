// The desktop side of the real program: menu actions as a menu click fires them (over D-Bus),
// new windows from the menu and its shortcut, page keys before the menus, and the file clipboard
// shared with another program (xclip).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { activate, programName, startBus } from "./bus.mjs";
import { startProgram, stopProgram, waitFor } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const CONTROL = "\uE009";

async function startDesktop() {
  const bus = await startBus();
  const program = await startProgram({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  bus.program = await programName(bus.address);
  return {
    program,
    session: program.session,
    bus,
    async stop() {
      await stopProgram(program);
      bus.stop();
    },
  };
}

/** Waits for a window handle that is not in `known`, switches to it and waits for its page. */
async function switchToNewWindow(session, known) {
  let handle;
  for (let i = 0; i < 150 && !handle; i++) {
    handle = (await session.windowHandles()).find((h) => !known.includes(h));
    if (!handle) await sleep(100);
  }
  assert.ok(handle, "a new window appeared");
  await session.switchToWindow(handle);
  await waitFor(session, () => document.readyState === "complete" && !!window.__TANDEMIX__);
  return handle;
}

/**
 * Names the window after its label in its title ("tx-main"), so that the X server can tell the
 * windows apart; answers the label.
 */
async function nameWindow(session, handle) {
  await session.switchToWindow(handle);
  return session.executeAsync(async () => {
    const label = window.__TANDEMIX__.label;
    await window.__TANDEMIX__.shell("window", "set_title", { title: `tx-${label}` });
    return label;
  });
}

function xdotool(...args) {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

/** Gives the keyboard focus to the X window of the label (or any X window id). */
async function focusWindow(labelOrId) {
  const id = labelOrId.startsWith("tx-") ? xdotool("search", "--name", `^${labelOrId}$`).split("\n")[0] : labelOrId;
  xdotool("windowfocus", "--sync", id);
  await sleep(200);
}

/** Real key presses, as a user's keys arrive: through GTK, the web view, then the menus. */
async function pressKeys(label, combo) {
  await focusWindow(`tx-${label}`);
  xdotool("key", "--clearmodifiers", combo);
}

/** Collects the payloads of the menu events this window's page receives. */
const recordMenuEvents = (session) =>
  session.executeAsync(async () => {
    window.__menuEvents = [];
    for (const name of ["tandemix://theme", "tandemix://lang", "tandemix://check-updates"]) {
      await window.__TANDEMIX__.listen(name, (e) => window.__menuEvents.push([e.event, e.payload]));
    }
  });
const menuEvents = (session) => session.execute(() => window.__menuEvents);

test("menu actions reach the pages of every window, new windows open from the menu and from Ctrl+N", async () => {
  const desktop = await startDesktop();
  const { session, bus } = desktop;
  let other;
  try {
    const main = (await session.windowHandles())[0];
    assert.equal(await nameWindow(session, main), "main");
    activate(bus, "new-window");
    const first = await switchToNewWindow(session, [main]);
    assert.equal(await nameWindow(session, first), "win-1");

    await pressKeys("win-1", "ctrl+n");
    const second = await switchToNewWindow(session, [main, first]);
    assert.equal(await nameWindow(session, second), "win-2");

    const all = [main, first, second];
    for (const handle of all) {
      await session.switchToWindow(handle);
      await recordMenuEvents(session);
    }
    activate(bus, "theme-light");
    activate(bus, "lang-en");
    for (const handle of all) {
      await session.switchToWindow(handle);
      await waitFor(session, () => window.__menuEvents.length >= 2);
      assert.deepEqual(await menuEvents(session), [["tandemix://theme", "light"], ["tandemix://lang", "en"]], handle);
      // The page itself applied both.
      await waitFor(session, () => document.documentElement.getAttribute("data-theme") === "light" && document.documentElement.lang === "en");
    }

    // The update check goes to the window with the focus only.
    await focusWindow("tx-win-1");
    activate(bus, "check-updates");
    await session.switchToWindow(first);
    await waitFor(session, () => window.__menuEvents.length === 3);
    await sleep(500);
    for (const handle of [main, second]) {
      await session.switchToWindow(handle);
      assert.equal((await menuEvents(session)).length, 2, "a window without the focus gets no update check");
    }

    // With another program's window focused, every window gets it.
    other = spawn("xterm", ["-title", "tx-other"], { stdio: "ignore" });
    for (let i = 0; i < 100; i++) {
      try {
        xdotool("search", "--name", "^tx-other$");
        break;
      } catch {
        await sleep(100);
      }
    }
    await focusWindow("tx-other");
    activate(bus, "check-updates");
    for (const [handle, count] of [[main, 3], [first, 4], [second, 3]]) {
      await session.switchToWindow(handle);
      await waitFor(session, (n) => window.__menuEvents.length === n, 15000, count);
    }
  } finally {
    other?.kill();
    await desktop.stop();
  }
});

test("a Ctrl+W that the page prevents leaves the window open; one it leaves to the menu closes it", async () => {
  const desktop = await startDesktop();
  const { session, bus } = desktop;
  try {
    const main = (await session.windowHandles())[0];
    // The Dock item's stand-in opens the window.
    activate(bus, "dock-new-window");
    const other = await switchToNewWindow(session, [main]);
    assert.equal(await nameWindow(session, other), "win-1");
    await session.execute(() =>
      window.addEventListener("keydown", (e) => {
        if (e.ctrlKey && e.key === "w") {
          e.preventDefault();
          window.__keptOpen = (window.__keptOpen ?? 0) + 1;
        }
      }),
    );
    await pressKeys("win-1", "ctrl+w");
    await waitFor(session, () => window.__keptOpen === 1);
    await sleep(500);
    assert.deepEqual((await session.windowHandles()).sort(), [main, other].sort());

    // In a text field the page leaves Ctrl+W alone, so the menu's Close Window gets it.
    await session.execute(() => location.reload());
    await waitFor(session, () => document.readyState === "complete" && !!window.__TANDEMIX__);
    await session.execute(() => {
      const field = document.createElement("input");
      document.body.appendChild(field);
      field.focus();
    });
    await pressKeys("win-1", "ctrl+w");
    for (let i = 0; i < 100 && (await session.windowHandles()).length > 1; i++) await sleep(100);
    assert.deepEqual(await session.windowHandles(), [main]);
  } finally {
    await desktop.stop();
  }
});

/** Puts the text on the clipboard under the target; xclip keeps offering it in the background. */
async function offerWithXclip(target, text) {
  const child = spawn("xclip", ["-selection", "clipboard", "-i", "-t", target], { stdio: ["pipe", "ignore", "ignore"] });
  child.stdin.end(text);
  await once(child, "exit");
}

test("files copied from the page reach another program, and its files come back", async () => {
  const desktop = await startDesktop();
  const { session, program } = desktop;
  try {
    await session.executeAsync(() => window.__TANDEMIX__.invoke("clipboard_write_files", { paths: ["~/a.txt", "/tmp/b ä.txt"] }));
    // xclip asks the program, whose page keeps running meanwhile.
    const offered = await new Promise((resolve, reject) => {
      const child = spawn("xclip", ["-selection", "clipboard", "-o", "-t", "text/uri-list"]);
      let out = "";
      child.stdout.on("data", (d) => (out += d));
      child.on("error", reject);
      child.on("close", () => resolve(out));
    });
    assert.equal(offered, `file://${program.home}/a.txt\r\nfile:///tmp/b%20%C3%A4.txt\r\n`);

    await offerWithXclip("x-special/gnome-copied-files", "copy\nfile:///x/one\nfile:///x/two%20too");
    const read = await session.executeAsync(() => window.__TANDEMIX__.invoke("clipboard_read_files", {}));
    assert.deepEqual(read, ["/x/one", "/x/two too"]);
  } finally {
    await desktop.stop();
  }
});
