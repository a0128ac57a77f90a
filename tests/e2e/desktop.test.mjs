// The desktop side of the real program: menu actions as a menu click fires them (over D-Bus),
// new windows from the menu and its shortcut, page keys before the menus, the file clipboard
// shared with another program (xclip), the job's progress for the docks and the desktop entry's
// new-window start.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { activate, programName, startBus } from "./bus.mjs";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, programPath, removeHome, showFolders, startProgram, stopProgram, waitFor, waitForPanes } from "./harness.mjs";
import { keys } from "./xkeys.mjs";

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
    // Not a terminal: an ordinary user's run (a user namespace) cannot hand a terminal its tty.
    other = spawn("xmessage", ["-title", "tx-other", "another program"], { stdio: "ignore" });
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

/**
 * Watches the launcher-entry signals on the bus, as a dock does; answers { signals, stop }, each
 * signal as { appUri, properties } with the properties' values as dbus-monitor writes them.
 */
async function watchLauncherEntry(address) {
  const monitor = spawn("dbus-monitor", ["--address", address, "type='signal',interface='com.canonical.Unity.LauncherEntry'"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  let text = "";
  monitor.stdout.setEncoding("utf8");
  monitor.stdout.on("data", (chunk) => (text += chunk));
  const signals = () =>
    text
      .split(/^signal /m)
      .filter((block) => block.includes("member=Update") && !block.includes('"probe"'))
      .map((block) => ({
        appUri: /^\s*string "(application:[^"]*)"/m.exec(block)?.[1],
        properties: Object.fromEntries([...block.matchAll(/string "([^"]+)"\s+variant\s+\w+ (\S+)/g)].map((m) => [m[1], m[2]])),
      }));
  // dbus-monitor says nothing once it listens: a probe signal of our own shows that it does.
  for (let i = 0; i < 100 && !text.includes('"probe"'); i++) {
    execFileSync("gdbus", ["emit", "--address", address, "--object-path", "/probe", "--signal",
      "com.canonical.Unity.LauncherEntry.Update", "probe", "@a{sv} {}"]);
    await sleep(100);
  }
  assert.ok(text.includes('"probe"'), "dbus-monitor listens");
  return { signals, stop: () => monitor.kill() };
}

test("while a copy runs the docks get its progress as the launcher-entry signal, and its end", async () => {
  const desktop = await startDesktop();
  const { session, program, bus } = desktop;
  const watch = await watchLauncherEntry(bus.address);
  try {
    const left = join(program.home, "left"), right = join(program.home, "right");
    mkdirSync(join(left, "many"), { recursive: true });
    mkdirSync(right);
    for (let i = 0; i < 200; i++) writeFileSync(join(left, "many", `f${i}.bin`), Buffer.alloc(64 * 1024, i));
    await waitForPanes(session);
    await showFolders(session, left, right, "many");
    keys("F5");
    // The copy may end before its bar is drawn: its end is all 200 files there and no job.
    const copied = () => {
      try {
        return readdirSync(join(right, "many")).length;
      } catch {
        return 0; // the folder is not made yet
      }
    };
    for (let i = 0; i < 600 && copied() < 200; i++) await sleep(100);
    await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.job === null && document.querySelector(".jobbar") === null, 60000);
    assert.equal(copied(), 200, "the copy is complete");
    for (let i = 0; i < 100 && watch.signals().at(-1)?.properties["progress-visible"] !== "false"; i++) await sleep(100);

    const signals = watch.signals();
    assert.ok(signals.length >= 2, JSON.stringify(signals));
    for (const { appUri, properties } of signals) {
      assert.equal(appUri, "application://com.tovik.tandemix.desktop");
      assert.deepEqual(Object.keys(properties).sort(), ["progress", "progress-visible"], "no count");
      const progress = Number(properties.progress);
      assert.ok(progress >= 0 && progress <= 1, properties.progress);
    }
    const running = signals.slice(0, -1);
    assert.ok(running.every((s) => s.properties["progress-visible"] === "true"), JSON.stringify(signals));
    const fractions = running.map((s) => Number(s.properties.progress));
    assert.deepEqual(fractions, [...fractions].sort((a, b) => a - b), "the progress only grows");
    assert.equal(signals.at(-1).properties["progress-visible"], "false", "the end of the job hides the progress");
  } finally {
    watch.stop();
    await desktop.stop();
  }
});

// The desktop entry's "new window" action starts the program with --new-window: a running
// instance (not an automated one) opens another window, as its Dock item does, and the second
// start ends at once; with no instance running it starts the program.
test("--new-window opens a window in the running instance and ends", async () => {
  const bus = await startBus();
  const home = freshHome();
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, ".local", "share"), XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"), NO_AT_BRIDGE: "1", TANDEMIX_E2E_RUN: home, DBUS_SESSION_BUS_ADDRESS: bus.address };
  const windows = () => {
    try {
      return xdotool("search", "--onlyvisible", "--name", "^Tandemix$").split("\n").filter(Boolean);
    } catch {
      return []; // none yet
    }
  };
  const waitForWindows = async (count) => {
    for (let i = 0; i < 300 && windows().length < count; i++) await sleep(100);
    return windows().length;
  };
  const first = spawn(programPath, ["--new-window"], { env, stdio: "ignore" });
  try {
    assert.equal(await waitForWindows(1), 1, "with none running it starts the program");
    const second = spawn(programPath, ["--new-window"], { env, stdio: "ignore" });
    const [status] = await once(second, "exit");
    assert.equal(status, 0);
    assert.equal(await waitForWindows(2), 2, "the running instance opened a second window");
    assert.equal(first.exitCode, null, "the first instance runs on");
  } finally {
    first.kill("SIGTERM");
    if (first.exitCode === null) await once(first, "exit");
    bus.stop();
    await removeHome(home);
  }
});
