// Deleting for good on one of the program's SFTP drives (sshfs against `rclone serve sftp` on
// 127.0.0.1), from the pane with real keys and clicks: the question, the job bar counting up, the
// server's disk afterwards, a link that is removed without touching what it points to, and a
// cancel from the job bar that keeps the rest.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, startProgram, waitFor } from "./harness.mjs";
import { keyringStarter } from "./keyring.mjs";
import { startFtpServer, startSftpServer } from "./servers.mjs";
import { keys } from "./xkeys.mjs";

const english = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined, GTK_THEME: undefined };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function fill(folder, files) {
  mkdirSync(folder);
  for (let i = 0; i < files; i++) writeFileSync(join(folder, `f${i}`), "x");
}

const countFiles = (folder) => readdirSync(folder, { recursive: true }).length;
const rowNames = (session) => session.execute(() => window.__TANDEMIX_STORE__.appStore.left.entries.map((e) => e.name));

async function select(session, names) {
  await session.execute((names) => {
    const store = window.__TANDEMIX_STORE__;
    const entries = store.appStore.left.entries;
    names.forEach((name, i) => {
      const index = entries.findIndex((e) => e.name === name);
      if (i === 0) store.selectOnly("left", index);
      else store.toggleSelect("left", index);
    });
  }, names);
}

// The program in English, in a D-Bus session of its own with an unlocked keyring.
async function startInKeyringSession(dir) {
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  return startProgram({ home, binary: keyringStarter(dir), env: { ...english, XDG_RUNTIME_DIR: runtime } });
}

async function confirmDelete(session) {
  keys("Delete");
  await waitFor(session, () => document.querySelector(".modal h2")?.textContent === "Delete permanently?");
  await session.execute(() => [...document.querySelectorAll(".modal button")].find((b) => b.textContent === "Delete permanently").click());
}

test("a selection on an SFTP drive is deleted for good with rising counts, and a cancel keeps the rest", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-netdelete-");
  const outside = mkdtempSync("/tmp/tandemix-e2e-outside-");
  writeFileSync(join(outside, "kept.txt"), "kept");
  const password = "s3cret pw";
  const files = join(dir, "files");
  mkdirSync(files);
  fill(join(files, "small"), 2000);
  fill(join(files, "big"), 20000);
  symlinkSync(outside, join(files, "link"));
  const server = await startSftpServer(dir, password, { cachedFolders: true, links: true });
  writeFileSync(join(server.files, "on-the-server.txt"), "hello");
  const program = await startInKeyringSession(dir);
  const { session } = program;
  try {
    const spec = {
      protocol: "sftp", host: "127.0.0.1", port: server.port, username: "ann",
      path: "", label: "Delete Server", domain: "", basePath: "", vendor: "",
    };
    const folder = await session.executeAsync(async (spec, password) => {
      const invoke = window.__TANDEMIX__.invoke;
      const keys = await invoke("remote_host_keys", { host: spec.host, port: spec.port });
      await invoke("remote_trust_host", { host: spec.host, port: spec.port, fingerprints: keys.fingerprints });
      const folder = await invoke("mount_remote", { spec, password, allowInsecure: false });
      const store = window.__TANDEMIX_STORE__;
      await store.navigateTo("left", folder);
      store.setActivePane("left");
      return folder;
    }, spec, password);
    await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "small"));
    assert.deepEqual((await rowNames(session)).sort(), ["big", "link.rclonelink", "on-the-server.txt", "small"]);

    await select(session, ["small", "link.rclonelink"]);
    await confirmDelete(session);
    const seen = new Set();
    for (let i = 0; i < 600; i++) {
      const bar = await session.execute(() => {
        const bar = document.querySelector(".jobbar");
        return bar ? { kind: bar.querySelector(".job-kind").textContent, prog: bar.querySelector(".prog").textContent } : null;
      });
      if (bar) seen.add(JSON.stringify(bar));
      const names = await rowNames(session);
      if (!bar && !names.includes("small")) break;
      await sleep(50);
    }
    const bars = [...seen].map((s) => JSON.parse(s));
    assert.ok(bars.length >= 2, `job bar states: ${JSON.stringify(bars)}`);
    assert.ok(bars.every((b) => b.kind === "Deleting"), JSON.stringify(bars));
    assert.deepEqual((await rowNames(session)).sort(), ["big", "on-the-server.txt"]);
    assert.deepEqual(readdirSync(server.files).sort(), ["big", "on-the-server.txt"]);
    assert.deepEqual(readdirSync(outside), ["kept.txt"]);
    assert.equal(await session.execute(() => document.querySelector(".modal")?.textContent ?? null), null);

    await select(session, ["big"]);
    await confirmDelete(session);
    // After the first progress event (the bar shows before the run is registered, and a cancel
    // that early reaches nothing).
    let job = null;
    for (let i = 0; i < 600 && !(job?.done > 0); i++) {
      job = await session.execute(() => JSON.parse(JSON.stringify(window.__TANDEMIX_STORE__.appStore.job)));
      await sleep(50);
    }
    assert.ok(job?.done > 0, `the job as the page holds it: ${JSON.stringify(job)}; server: ${countFiles(join(server.files, "big"))}`);
    await session.execute(() => document.querySelector(".jobbar button").click());
    await waitFor(session, () => !document.querySelector(".jobbar"), 30000);
    await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "big"));
    assert.equal(await session.execute(() => document.querySelector(".modal")?.textContent ?? null), null);
    const left = countFiles(join(server.files, "big"));
    assert.ok(left > 0, `${left} files left`);
    await sleep(2000);
    assert.equal(countFiles(join(server.files, "big")), left);
    assert.ok(folder.endsWith("/Delete Server"));
  } finally {
    await program.stop();
    server.stop();
    rmSync(dir, { recursive: true, force: true });
    rmSync(outside, { recursive: true, force: true });
  }
});

// The drive shows the login folder /home/ann; its a/ is deleted on the server past the mount (one
// rclone run), hidden at once, and the server's own /a stays.
test("a folder on an FTP drive is deleted on the server below the login folder", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-netdelete-ftp-");
  const root = join(dir, "root");
  mkdirSync(join(root, "home/ann/a/inner"), { recursive: true });
  writeFileSync(join(root, "home/ann/a/inner/f.txt"), "x");
  writeFileSync(join(root, "home/ann/keep.txt"), "x");
  mkdirSync(join(root, "a"));
  writeFileSync(join(root, "a/top.txt"), "x");
  const password = "ftp pw";
  const server = await startFtpServer(dir, root, "home/ann", password);
  const program = await startInKeyringSession(dir);
  const { session } = program;
  try {
    const spec = {
      protocol: "ftp", host: "127.0.0.1", port: server.port, username: "ann",
      path: "", label: "FTP Server", domain: "", basePath: "", vendor: "",
    };
    await session.executeAsync(async (spec, password) => {
      const folder = await window.__TANDEMIX__.invoke("mount_remote", { spec, password, allowInsecure: true });
      const store = window.__TANDEMIX_STORE__;
      await store.navigateTo("left", folder);
      store.setActivePane("left");
    }, spec, password);
    await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "a"), 30000);
    await select(session, ["a"]);
    await confirmDelete(session);
    await waitFor(session, () => !window.__TANDEMIX_STORE__.appStore.left.entries.some((e) => e.name === "a"), 30000);
    await waitFor(session, () => !document.querySelector(".jobbar"), 30000);
    assert.equal(await session.execute(() => document.querySelector(".modal")?.textContent ?? null), null);
    assert.equal(existsSync(join(root, "home/ann/a")), false);
    assert.equal(existsSync(join(root, "home/ann/keep.txt")), true);
    assert.equal(existsSync(join(root, "a/top.txt")), true);
  } finally {
    await program.stop();
    server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
