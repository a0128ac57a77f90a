// Starts the real program under WebKitWebDriver with a fresh home and settings folder, and
// gives tests a WebDriver session on its window "main".
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { newSession } from "./webdriver.mjs";

const root = resolve(new URL("../..", import.meta.url).pathname);
export const programPath = process.env.TANDEMIX_PROGRAM ?? join(root, "build", "tandemix");
export const artifacts = join(root, "test-artifacts");

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
    server.on("error", reject);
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
 * args (extra program switches). Returns { session, home, stop }.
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
    ...(options.env ?? {}),
  };
  for (const [k, v] of Object.entries(options.env ?? {})) if (v === undefined) delete env[k];
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let driverLog = "";
  driver.stdout.on("data", (d) => (driverLog += d));
  driver.stderr.on("data", (d) => (driverLog += d));
  await waitForDriver(base, driver);
  let session;
  try {
    session = await newSession(base, {
      "webkitgtk:browserOptions": { binary: programPath, args: ["--automation", ...(options.args ?? [])] },
    });
  } catch (e) {
    driver.kill("SIGKILL");
    throw new Error(`${e.message}\n${driverLog}`);
  }
  await waitFor(session, () => document.readyState === "complete" && !!window.__TANDEMIX__);
  return {
    session,
    home,
    driverLog: () => driverLog,
    async stop({ keepHome = false } = {}) {
      await session.close();
      driver.kill("SIGTERM");
      await new Promise((r) => (driver.exitCode !== null ? r() : driver.on("exit", r)));
      if (!keepHome) rmSync(home, { recursive: true, force: true });
    },
  };
}

/** Polls a page-side predicate until it is true (generous limit; no speed goals). */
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

export function saveArtifact(name, bytes) {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, name), bytes);
}
