// Starts the real program under WebKitWebDriver with a fresh home and settings folder, and
// gives tests a WebDriver session on its window "main".
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, openSync, closeSync, readFileSync, readdirSync, readlinkSync, writeFileSync, rmSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { checkScreenshot } from "./png_check.mjs";
import { newSession } from "./webdriver.mjs";
import { pageTop } from "./xkeys.mjs";

const root = resolve(new URL("../..", import.meta.url).pathname);
export const programPath = process.env.TANDEMIX_PROGRAM ?? join(root, "build", "tandemix");
export const artifacts = join(root, "test-artifacts");

// Processes a test starts that must not outlive this test process. A test that fails before its
// own stop would otherwise leave them running (the runner ends a file's process once its tests
// are done, see tests/e2e/run); whatever is still running then is killed here.
const endAtExit = new Map();
process.on("exit", () => {
  for (const target of endAtExit.values()) {
    try {
      process.kill(target, "SIGKILL");
    } catch {
      // already gone
    }
  }
});

/** Kills `child` when this process ends; with `group`, its process group (it was started detached). */
export function endsWithThisProcess(child, { group = false } = {}) {
  if (child.pid === undefined) return child;
  endAtExit.set(child, group ? -child.pid : child.pid);
  child.once("exit", () => endAtExit.delete(child));
  return child;
}

/**
 * For a test's `skip` option: false when the run has the machine's root, else `reason`. As an
 * ordinary user the run is root only inside its user namespace (see run), which cannot attach
 * loop devices, change another user's files or set inode flags.
 */
export function rootOnly(reason) {
  return process.env.TANDEMIX_E2E_ORDINARY_USER === "1" || process.getuid() !== 0 ? reason : false;
}

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
    server.on("error", reject);
  });
}

/** Whether 127.0.0.1:port accepts a connection. */
export function portAccepts(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.on("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
}

async function waitForDriver(base, child, ms = 15000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (child.exitCode !== null) throw new Error("WebKitWebDriver ended early");
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

/** A fresh home folder with the program's settings folder inside. */
export function freshHome() {
  const home = mkdtempSync(join(tmpdir(), "tandemix-e2e-"));
  mkdirSync(join(home, ".local", "share"), { recursive: true });
  return home;
}

/**
 * Starts the program. Options: home (reused across restarts), env (extra variables),
 * args (extra program switches), binary (a script that execs the program, for what env cannot
 * set), program (the executable that runs, when it is not the build's: a copy, or what `binary`
 * starts). Returns { session, home, stop }.
 */
export async function startProgram(options = {}) {
  const home = options.home ?? freshHome();
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local", "share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    NO_AT_BRIDGE: "1",
    LANG: "de_DE.UTF-8",
    // Marks every process of this run, also when a start script changes HOME.
    TANDEMIX_E2E_RUN: home,
    ...(options.env ?? {}),
  };
  for (const [k, v] of Object.entries(options.env ?? {})) if (v === undefined) delete env[k];
  // The driver and the program it starts write to a file, not a pipe: a pipe held open by a
  // lingering helper process would keep this test process alive.
  const logPath = join(home, "driver.log");
  const logFd = openSync(logPath, "a");
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", logFd, logFd],
    detached: true,
  });
  endsWithThisProcess(driver, { group: true });
  closeSync(logFd);
  const driverLog = () => {
    try {
      return readFileSync(logPath, "utf8");
    } catch {
      return "";
    }
  };
  await waitForDriver(base, driver);
  let session;
  try {
    session = await newSession(base, {
      "webkitgtk:browserOptions": {
        binary: options.binary ?? programPath,
        args: ["--automation", ...(options.args ?? [])],
      },
    });
  } catch (e) {
    await endProcesses(driver, home);
    throw new Error(`${e.message}\n${driverLog()}`);
  }
  await waitFor(session, () => document.readyState === "complete" && !!window.__TANDEMIX__);
  // Measured now, while no test holds a button down: it moves the X pointer.
  await pageTop(session);
  return {
    session,
    home,
    driverLog,
    async stop({ keepHome = false } = {}) {
      // The driver kills the program when its session ends; quit it the normal way first, as a
      // user would, so that it writes its storage and runs its exit clean-up.
      await quitProgram(home, options.program ?? programPath);
      await session.close();
      await endProcesses(driver, home);
      if (!keepHome) await removeHome(home);
    },
  };
}

/**
 * Stops a started program. A failed assertion must not be hidden by a clean-up that trips over
 * files the web engine still writes: such a failure is only reported, unless the home is kept.
 */
export async function stopProgram(program, options) {
  try {
    await program.stop(options);
  } catch (error) {
    if (options?.keepHome) throw error;
    console.error(`clean-up: ${error.message}`);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Processes started for this run: they carry its home folder in their environment.
function processesOf(home) {
  const marker = `TANDEMIX_E2E_RUN=${home}\0`;
  const pids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) pids.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

/** The pids of this run's processes that run `program`. */
export function programPids(home, program = programPath) {
  return processesOf(home).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === program;
    } catch {
      return false;
    }
  });
}

// Asks the program to quit (SIGTERM ends it the normal way) and waits for it.
async function quitProgram(home, program) {
  for (const pid of programPids(home, program)) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  for (let i = 0; i < 100 && programPids(home, program).length > 0; i++) await sleep(100);
}

// Ends the driver, the program and every helper of this run: politely first, then for good.
async function endProcesses(driver, home) {
  const signal = (sig, pids) => {
    for (const pid of pids) {
      try {
        process.kill(pid, sig);
      } catch {
        // already gone
      }
    }
  };
  const waitUntil = async (done, ms) => {
    for (let i = 0; i < ms / 100 && !done(); i++) await sleep(100);
  };
  try {
    process.kill(-driver.pid, "SIGTERM");
  } catch {
    // the driver's group is gone
  }
  signal("SIGTERM", processesOf(home));
  await waitUntil(() => processesOf(home).length === 0, 3000);
  signal("SIGKILL", processesOf(home));
  await waitUntil(() => processesOf(home).length === 0, 3000);
}

// The program's helper processes may still write their caches for a moment after it ends; a
// folder left in the temporary area then is no test failure.
export async function removeHome(home) {
  for (let attempt = 0; attempt < 20; attempt++) {
    try {
      rmSync(home, { recursive: true, force: true });
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 250));
    }
  }
  console.error(`# could not remove ${home}`);
}

/** Polls a page-side predicate until it is true (generous limit; no speed goals). */
/** Runs `gio trash` with the arguments on a bus of its own, as the desktop of the run's home sees its Trash. */
export function gioTrash(home, ...args) {
  return execFileSync("dbus-run-session", ["--", "gio", "trash", ...args], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, ".local/share") },
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
}

export async function waitFor(session, predicate, ms = 15000, ...args) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    try {
      last = await session.execute(predicate, ...args);
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`condition not met: ${predicate} (last: ${last})`);
}

// Waits until both panes have listed their first folders.
export function waitForPanes(session, ms = 30000) {
  return waitFor(session, () => {
    const s = window.__TANDEMIX_STORE__?.appStore;
    return s && s.left.cwd !== "" && s.right.cwd !== "" && !s.left.loading && !s.right.loading;
  }, ms);
}

// Opens the folders in the panes and puts the cursor of the left one, which is active, on `name`.
export async function showFolders(session, left, right, name) {
  await session.executeAsync(
    async (left, right, name) => {
      const store = window.__TANDEMIX_STORE__;
      await store.navigateTo("left", left);
      await store.navigateTo("right", right);
      store.setActivePane("left");
      if (name) store.selectOnly("left", store.appStore.left.entries.findIndex((e) => e.name === name));
    },
    left,
    right,
    name,
  );
}

export function saveArtifact(name, bytes) {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, name), bytes);
}

// The window's inner size and the page's viewport with what stands above it (`top`, logical
// pixels), in physical pixels, read after two animation frames: once they agree, the page has laid
// out and painted a frame at the window's size.
const paintedSizes = (top) =>
  (async () => {
    const shell = window.__TANDEMIX__.shell;
    const size = await shell("window", "inner_size");
    const scale = await shell("window", "scale_factor");
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { window: size, page: { width: Math.round(innerWidth * scale), height: Math.round((innerHeight + top) * scale) } };
  })();

/**
 * Saves a screenshot of the page once it has painted a frame at the window's current size, and
 * refuses (throws, keeping the picture as NAME.refused.png) one whose top band, where the page
 * draws its toolbar, is a single colour. Returns the picture's size in pixels.
 */
export async function saveScreenshot(session, name, ms = 15000) {
  const until = Date.now() + ms;
  let sizes;
  const top = await pageTop(session);
  for (;;) {
    sizes = await session.executeAsync(paintedSizes, top);
    if (sizes.window.width === sizes.page.width && sizes.window.height === sizes.page.height) break;
    if (Date.now() > until) throw new Error(`the page never drew at the window's size: ${JSON.stringify(sizes)}`);
    await sleep(100);
  }
  const bytes = await session.screenshot();
  try {
    const size = checkScreenshot(bytes);
    saveArtifact(name, bytes);
    return size;
  } catch (error) {
    saveArtifact(name.replace(/\.png$/, ".refused.png"), bytes);
    throw new Error(`${name}: ${error.message}`);
  }
}
