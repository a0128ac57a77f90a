// Updating the real program: the test variant of the executable (built for a feed on 127.0.0.1
// and a throwaway key) runs from a copy in a temporary folder, so no install touches the build.
// The window title is read from the X server; the menu's items are activated over D-Bus. Also
// the about box and the help and licence windows, with screenshots of both.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { activate, programName, startBus } from "./bus.mjs";
import { programPids, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";
import { feedSettings, startFeed } from "./update_feed.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const english = { LANG: "en_US.UTF-8", LC_ALL: undefined, LC_MESSAGES: undefined, LANGUAGE: undefined, GTK_THEME: undefined };

let feed;
let bus;
before(async () => {
  feed = await startFeed();
  bus = await startBus();
});
after(async () => {
  await feed?.stop();
  bus?.stop();
});

/**
 * A new program file for the feed: a shell script that writes its arguments to `marker`. The
 * padding after its end makes it 20 MB, so that the download shows several percentages and the
 * installation (checking and writing that much) keeps its title long enough to be seen.
 */
function markerPackage(marker) {
  const script = Buffer.from(`#!/bin/sh\nprintf '%s\\n' "$@" > '${marker}'\nexit 0\n`);
  return Buffer.concat([script, Buffer.alloc(20 * 1024 * 1024 - script.length, "# padding\n")]);
}

/** A copy of the test variant in a folder of its own, and the bytes it started with. */
function variantCopy() {
  const dir = mkdtempSync(join(tmpdir(), "tandemix-update-"));
  const program = join(dir, "tandemix");
  copyFileSync(feedSettings.program, program);
  chmodSync(program, 0o755);
  return { dir, program, original: readFileSync(program), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** When the process started, in milliseconds since the epoch (from /proc, to 10 ms). */
function startTime(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const ticks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const boot = Number(/^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))[1]);
  return boot * 1000 + (ticks * 1000) / 100;
}

/** The X window of the process, found by its _NET_WM_PID. */
async function xWindowOf(pid) {
  for (let i = 0; i < 100; i++) {
    try {
      const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" }).trim();
      if (ids) return ids.split("\n")[0];
    } catch {
      // not mapped yet
    }
    await sleep(100);
  }
  throw new Error(`no window of process ${pid}`);
}

const titleLine = (line) => /_NET_WM_NAME\(UTF8_STRING\) = "(.*)"$/.exec(line)?.[1];

/** The window's title as the X server holds it. */
function xTitle(id) {
  return titleLine(execFileSync("xprop", ["-id", id, "_NET_WM_NAME"], { encoding: "utf8", env: { ...process.env, LANG: "C.UTF-8" } }).trim());
}

/** Every title the window takes from now on, in order (xprop -spy). */
function watchTitles(id) {
  const titles = [];
  const child = spawn("xprop", ["-spy", "-id", id, "_NET_WM_NAME"], { env: { ...process.env, LANG: "C.UTF-8" } });
  child.stdout.setEncoding("utf8");
  let rest = "";
  child.stdout.on("data", (chunk) => {
    const lines = (rest + chunk).split("\n");
    rest = lines.pop();
    for (const line of lines) {
      const title = titleLine(line);
      if (title !== undefined && titles.at(-1) !== title) titles.push(title);
    }
  });
  return { titles, stop: () => child.kill() };
}

/** The top dialog of the page: title, message and buttons; null when none is open. */
const topDialog = (session) =>
  session.execute(() => {
    const boxes = document.querySelectorAll(".modal");
    const box = boxes[boxes.length - 1];
    if (!box) return null;
    return {
      title: box.querySelector("h2")?.textContent,
      message: box.querySelector("p")?.textContent,
      buttons: [...box.querySelectorAll(".modal-actions button")].map((b) => b.textContent),
    };
  });

/** Waits for a dialog with this title (and a message beginning with `start`, when given). */
async function dialogWith(session, title, ms = 20000, start = "") {
  const until = Date.now() + ms;
  let last = null;
  while (Date.now() < until) {
    last = await topDialog(session);
    if (last && last.title === title && (last.message ?? "").startsWith(start)) return last;
    await sleep(100);
  }
  throw new Error(`no dialog "${title}" "${start}…" (last: ${JSON.stringify(last)})`);
}

const press = (session, label) =>
  session.execute((l) => {
    const boxes = document.querySelectorAll(".modal");
    const button = [...boxes[boxes.length - 1].querySelectorAll(".modal-actions button")].find((b) => b.textContent === l);
    button.click();
    return !!button;
  }, label);

/** Starts the copy with the bus, in English; answers the program, its pid and window. */
async function startCopy(copy, options = {}) {
  const program = await startProgram({
    binary: options.binary ?? copy.program,
    program: copy.program,
    env: { ...english, DBUS_SESSION_BUS_ADDRESS: bus.address, ...(options.env ?? {}) },
  });
  const [pid] = programPids(program.home, copy.program);
  assert.ok(pid, "the copy runs");
  bus.program = await programName(bus.address);
  return { ...program, pid, window: await xWindowOf(pid) };
}

const offer = {
  title: "Software Update",
  message: "Version 0.5.19 is available. You have 0.5.18.\n\nDownload and install now?",
  buttons: ["Download and Install", "Later"],
};

test("the silent check offers 0.5.19 after three seconds; the menu's check installs it and restarts into it", async () => {
  const copy = variantCopy();
  const marker = join(copy.dir, "restarted-with");
  const pkg = markerPackage(marker);
  feed.set({ version: "0.5.19", package: pkg, chunk: 512 * 1024, pauseMs: 60, flip: false });
  feed.requests.length = 0;
  const program = await startCopy(copy);
  const { session } = program;
  let spy;
  try {
    // Untouched, the offer comes by itself, and no earlier than three seconds after the start.
    assert.deepEqual(await dialogWith(session, "Software Update"), offer);
    const manifest = feed.requests.find((r) => r.path === "/latest.json");
    assert.ok(manifest.at - startTime(program.pid) >= 3000, `the feed was asked ${manifest.at - startTime(program.pid)} ms after the start`);
    assert.ok(await press(session, "Later"));
    await sleep(500);
    assert.equal(xTitle(program.window), "Tandemix");
    assert.equal(await topDialog(session), null);

    // The menu's "Check for Updates…", then "Download and Install".
    spy = watchTitles(program.window);
    activate(bus, "check-updates");
    assert.deepEqual(await dialogWith(session, "Software Update"), offer);
    assert.ok(await press(session, "Download and Install"));
    const done = await dialogWith(session, "Software Update", 60000, "Version 0.5.19 has been installed");
    assert.deepEqual(done, { title: "Software Update", message: "Version 0.5.19 has been installed. Tandemix will now restart.", buttons: ["Restart"] });
    await sleep(300);
    spy.stop();
    assert.equal(xTitle(program.window), "Tandemix");
    const percents = spy.titles
      .map((t) => /^Tandemix – Downloading update … (\d+) %$/.exec(t)?.[1])
      .filter((n) => n !== undefined)
      .map(Number);
    assert.ok(percents.some((n) => n > 0 && n < 100), `titles seen: ${JSON.stringify(spy.titles)}`);
    const installing = spy.titles.indexOf("Tandemix – Installing update …");
    assert.ok(installing > spy.titles.findIndex((t) => t.startsWith("Tandemix – Downloading update")), JSON.stringify(spy.titles));
    assert.equal(spy.titles.at(-1), "Tandemix");
    assert.equal(feed.requests.filter((r) => r.path === "/package").length, 1);
    assert.deepEqual(readFileSync(copy.program), pkg, "the copy is the new program now");

    // "Restart" starts the installed program with the arguments of the first start. The page
    // goes with the old program, so the click comes after the script has answered.
    await session.execute(() => {
      const button = document.querySelector(".modal .modal-actions button");
      setTimeout(() => button.click(), 50);
    });
    for (let i = 0; i < 150 && !existsSync(marker); i++) await sleep(100);
    assert.equal(readFileSync(marker, "utf8"), "--automation\n");
  } finally {
    spy?.stop();
    await stopProgram(program);
    copy.remove();
  }
});

test("a package with one byte flipped is refused after the user confirms: the error says why, the program file is unchanged", async () => {
  const copy = variantCopy();
  feed.set({ version: "0.5.19", package: markerPackage(join(copy.dir, "never")), chunk: 0, pauseMs: 0, flip: true });
  const program = await startCopy(copy);
  const { session } = program;
  try {
    assert.deepEqual(await dialogWith(session, "Software Update"), offer);
    assert.ok(await press(session, "Download and Install"));
    assert.deepEqual(await dialogWith(session, "Error", 30000), {
      title: "Error",
      message: "Update check failed.\n\nthe signature of the update does not match its contents; nothing was installed",
      buttons: ["OK"],
    });
    assert.ok(readFileSync(copy.program).equals(copy.original), "the program file is byte for byte as before");
    assert.equal(xTitle(program.window), "Tandemix");
  } finally {
    await stopProgram(program);
    copy.remove();
  }
});

test("quitting during a download ends the program with status 0 and installs nothing", async () => {
  const copy = variantCopy();
  // A wrapper that runs the copy and keeps its exit status.
  const status = join(copy.dir, "status");
  const wrapper = join(copy.dir, "run-and-record");
  writeFileSync(wrapper, `#!/bin/sh\n'${copy.program}' "$@"\necho $? > '${status}'\n`);
  chmodSync(wrapper, 0o755);
  feed.set({ version: "0.5.19", package: markerPackage(join(copy.dir, "never")), chunk: 64 * 1024, pauseMs: 200, flip: false });
  const program = await startCopy(copy, { binary: wrapper });
  const { session } = program;
  try {
    await dialogWith(session, "Software Update");
    const spy = watchTitles(program.window);
    assert.ok(await press(session, "Download and Install"));
    for (let i = 0; i < 200 && !spy.titles.some((t) => t.startsWith("Tandemix – Downloading update")); i++) await sleep(100);
    spy.stop();
    assert.ok(spy.titles.some((t) => t.startsWith("Tandemix – Downloading update")), JSON.stringify(spy.titles));
    process.kill(program.pid, "SIGTERM");
    // The shell creates the file before it writes the status into it.
    const recorded = () => (existsSync(status) ? readFileSync(status, "utf8") : "");
    for (let i = 0; i < 100 && !recorded().endsWith("\n"); i++) await sleep(100);
    assert.equal(recorded(), "0\n");
    assert.ok(readFileSync(copy.program).equals(copy.original), "nothing was installed");
  } finally {
    await stopProgram(program);
    copy.remove();
  }
});

test("with the program current the menu's check says so; about, help and licence windows open", async () => {
  const copy = variantCopy();
  feed.set({ version: "0.5.18", package: markerPackage(join(copy.dir, "never")), chunk: 0, pauseMs: 0, flip: false });
  feed.requests.length = 0;
  const program = await startCopy(copy);
  const { session } = program;
  try {
    // The silent check finds nothing and says nothing; the menu's check says so.
    for (let i = 0; i < 100 && !feed.requests.some((r) => r.path === "/latest.json"); i++) await sleep(100);
    await sleep(500);
    assert.equal(await topDialog(session), null);
    activate(bus, "check-updates");
    assert.deepEqual(await dialogWith(session, "Software Update"), {
      title: "Software Update",
      message: "Tandemix 0.5.18 is up to date.",
      buttons: ["OK"],
    });
    assert.ok(await press(session, "OK"));

    const toolbar = (glyph) => session.execute((g) => [...document.querySelectorAll(".toolbar .tb-glyph")].find((b) => b.textContent.trim() === g).click(), glyph);
    const shown = () =>
      session.execute(() => {
        const box = document.querySelector("[role='dialog']");
        return box && { label: box.getAttribute("aria-label"), focused: document.activeElement === box, text: box.textContent };
      });
    const closeDialog = () => session.execute(() => document.querySelector("[role='dialog'] .modal-actions button").click());

    await toolbar("ℹ");
    await waitFor(session, () => !!document.querySelector(".about-modal"));
    const about = await session.execute(() => [...document.querySelectorAll(".about-grid dd")].map((d) => d.textContent));
    assert.deepEqual(about, ["0.5.18", "The Tandemix authors", "MIT License"]);
    await closeDialog();

    activate(bus, "help");
    await waitFor(session, () => document.querySelector("[role='dialog']")?.getAttribute("aria-label") === "Tandemix – Help");
    assert.equal((await shown()).focused, true);
    await closeDialog();
    await toolbar("?");
    await waitFor(session, () => document.querySelector("[role='dialog']")?.getAttribute("aria-label") === "Tandemix – Help");
    await closeDialog();
    await toolbar("§");
    await waitFor(session, () => document.querySelector("[role='dialog']")?.getAttribute("aria-label") === "Tandemix – Licence");
    await closeDialog();

    // Screenshots: German in the dark theme, English in the light one; a section with groups or
    // several paragraphs, so that the picture shows the two columns and a scrolling body.
    for (const [lang, theme] of [["de", "dark"], ["en", "light"]]) {
      activate(bus, `lang-${lang}`);
      activate(bus, `theme-${theme}`);
      await waitFor(session, (l, t) => document.documentElement.lang === l && document.documentElement.getAttribute("data-theme") === t, 15000, lang, theme);
      activate(bus, "help");
      await waitFor(session, () => !!document.querySelector(".help-modal"));
      await session.execute(() => document.querySelectorAll(".help-nav button")[4].click());
      await saveScreenshot(session, `help-${lang}-${theme}.png`);
      await closeDialog();
      await toolbar("§");
      await waitFor(session, () => !!document.querySelector(".help-modal"));
      await session.execute(() => document.querySelectorAll(".help-nav button")[1].click());
      await saveScreenshot(session, `licence-${lang}-${theme}.png`);
      await closeDialog();
    }
  } finally {
    await stopProgram(program);
    copy.remove();
  }
});
