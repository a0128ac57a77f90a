// Network shares by address through the real bridge: a WebDAV server on 127.0.0.1 mounted through
// GIO and GVfs, listed, remembered as a bookmark, ejected and forgotten, through the page's
// invoke, and through Ctrl+K's prompt and the sidebar's buttons; a server that asks for a
// password shows GTK's sign-in window, and Escape there fails the connection. The program runs
// in a D-Bus session of its own (gvfsd and its FUSE folder start on demand through it).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { chmodSync, closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { endsWithThisProcess, freePort, freshHome, portAccepts, programPath, startProgram, waitFor } from "./harness.mjs";
import { centreOf, clickAt } from "./pointer.mjs";
import { keys } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// `rclone serve webdav` of a folder with one file; with a login when `user` is given.
async function startDavServer(dir, user = "", pass = "") {
  const files = join(dir, user ? "locked" : "files");
  mkdirSync(files);
  writeFileSync(join(files, "on-the-share.txt"), "hello");
  const port = await freePort();
  const log = openSync(join(dir, `dav-${port}.log`), "a");
  const server = spawn("/usr/bin/rclone", ["serve", "webdav", files, "--addr", `127.0.0.1:${port}`, "--dir-cache-time", "0s"], {
    env: { ...process.env, RCLONE_USER: user, RCLONE_PASS: pass, RCLONE_CONFIG: "" },
    stdio: ["ignore", log, log],
  });
  endsWithThisProcess(server);
  closeSync(log);
  for (let i = 0; i < 200 && !(await portAccepts(port)); i++) await sleep(50);
  return { port, stop: () => server.kill("SIGKILL") };
}

// The program inside dbus-run-session; HOME and XDG_RUNTIME_DIR come from the harness first.
function sessionStarter(dir) {
  const script = join(dir, "with-session");
  writeFileSync(script, `#!/bin/sh\nexec dbus-run-session -- '${programPath}' "$@"\n`);
  chmodSync(script, 0o755);
  return script;
}

function visibleWindows() {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--name", ".*"], { encoding: "utf8" }).trim().split("\n");
  } catch {
    return [];
  }
}

test("a WebDAV share is mounted by address, remembered, ejected and forgotten; a cancelled sign-in fails", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-share-");
  const open = await startDavServer(dir);
  const locked = await startDavServer(dir, "ann", "secret");
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const program = await startProgram({ home, binary: sessionStarter(dir), env: { XDG_RUNTIME_DIR: runtime } });
  try {
    const url = `http://127.0.0.1:${open.port}/`;
    const seen = await program.session.executeAsync(async (url) => {
      const invoke = window.__TANDEMIX__.invoke;
      const attempt = (name, args) => invoke(name, args).then((v) => ({ ok: v }), (e) => ({ error: String(e) }));
      const unconfirmed = await attempt("mount_network_url", { url, allowInsecureLocal: false });
      const folder = await invoke("mount_network_url", { url, allowInsecureLocal: true });
      const listing = await invoke("list_dir", { path: folder, showHidden: false });
      const remembered = await attempt("remember_network_volume", { path: folder });
      const connected = await invoke("list_network_bookmarks", {});
      const ejected = await attempt("eject_volume", { path: folder });
      const disconnected = await invoke("list_network_bookmarks", {});
      const removed = await attempt("remove_network_bookmark", { url });
      const after = await invoke("list_network_bookmarks", {});
      return JSON.stringify({ unconfirmed, folder, listing, remembered, connected, ejected, disconnected, removed, after });
    }, url);
    const r = JSON.parse(seen);
    const share = join(runtime, "gvfs", `dav:host=127.0.0.1,port=${open.port},ssl=false`);
    assert.deepEqual(r.unconfirmed, { error: "err.network.insecureConfirm" });
    assert.equal(r.folder, share);
    assert.deepEqual(r.listing.entries.map((e) => e.name), ["on-the-share.txt"]);
    assert.deepEqual(r.remembered, { ok: null });
    const name = `127.0.0.1:${open.port}`;
    assert.deepEqual(r.connected, [{ name, url, mountPath: share, connected: true }]);
    assert.deepEqual(r.ejected, { ok: null });
    assert.deepEqual(r.disconnected, [{ name, url, mountPath: share, connected: false }]);
    assert.deepEqual(r.removed, { ok: null });
    assert.deepEqual(r.after, []);
    assert.equal(readFileSync(join(home, ".local/share/Tandemix/network-bookmarks.json"), "utf8"),
      '{\n  "removed_urls": [],\n  "bookmarks": []\n}');

    // The sign-in window is GTK's, over the program's window; Escape cancels it.
    const before = visibleWindows();
    await program.session.execute((url) => {
      window.__e2eSignIn = window.__TANDEMIX__.invoke("mount_network_url", { url, allowInsecureLocal: true })
        .then((v) => ({ ok: v }), (e) => ({ error: String(e) }));
    }, `http://127.0.0.1:${locked.port}/`);
    let dialog;
    for (let i = 0; i < 200 && !dialog; i++) {
      dialog = visibleWindows().find((id) => !before.includes(id));
      if (!dialog) await sleep(100);
    }
    assert.ok(dialog, "GTK's sign-in window appeared");
    execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
    execFileSync("xdotool", ["key", "Escape"]);
    const answer = await program.session.executeAsync(() => window.__e2eSignIn);
    assert.deepEqual(answer, { error: "err.mount.failed" });
  } finally {
    await program.stop();
    open.stop();
    locked.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});


async function answerDialog(session, title, button) {
  await waitFor(session, (title) => document.querySelector(".modal h2")?.textContent === title, 15000, title);
  const point = await session.execute((button) => {
    const found = [...document.querySelectorAll(".modal button")].find((b) => b.textContent === button);
    const r = found.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  }, button);
  await clickAt(session, point);
  await waitFor(session, () => !document.querySelector(".modal"));
}

test("Ctrl+K mounts a share by address into the active pane; the sidebar's eject keeps it as a disconnected bookmark, and its remove button forgets it", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-share-");
  const open = await startDavServer(dir);
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const english = { GTK_THEME: undefined, LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };
  const program = await startProgram({ home, binary: sessionStarter(dir), env: { ...english, XDG_RUNTIME_DIR: runtime } });
  const { session } = program;
  const url = `http://127.0.0.1:${open.port}/`;
  const share = join(runtime, "gvfs", `dav:host=127.0.0.1,port=${open.port},ssl=false`);
  const file = join(home, ".local/share/Tandemix/network-bookmarks.json");
  try {
    // Typed into Ctrl+K's prompt; http is mounted only after the insecure-connection question.
    await waitFor(session, () => {
      const store = window.__TANDEMIX_STORE__?.appStore;
      return store && store.left.cwd !== "" && !store.left.loading && !store.right.loading;
    });
    keys("ctrl+k");
    await waitFor(session, () => document.activeElement?.classList.contains("prompt-input"));
    execFileSync("xdotool", ["type", "--delay", "40", url]);
    keys("Return");
    await answerDialog(session, "Insecure connection", "Connect insecurely");
    await waitFor(session, (share) => {
      const store = window.__TANDEMIX_STORE__.appStore;
      const pane = store[store.active];
      return pane.cwd === share && !pane.loading && pane.entries.some((e) => e.name === "on-the-share.txt");
    }, 60000, share);
    const volumeRow = `.sidebar .sb-item[data-row="volume:${share}"]`;
    await waitFor(session, (row) => !!document.querySelector(row), 30000, volumeRow);
    assert.equal(await session.execute((row) => document.querySelector(row + " .sb-label").textContent, volumeRow), `127.0.0.1:${open.port}`);

    await clickAt(session, await centreOf(session, `${volumeRow} button[data-action="unmount"]`));
    await answerDialog(session, "Unmount (keep bookmark)", "Unmount (keep bookmark)");
    const bookmarkRow = `.sidebar .sb-item[data-row="bookmark:${url}"]`;
    await waitFor(session, (row) => document.querySelector(row)?.classList.contains("disconnected"), 30000, bookmarkRow);
    assert.equal(await session.execute((row) => !!document.querySelector(row), volumeRow), false);
    assert.equal(existsSync(share), false);
    // The pane that showed the share has left it.
    await waitFor(session, (share) => {
      const store = window.__TANDEMIX_STORE__.appStore;
      return !store.left.cwd.startsWith(share) && !store.right.cwd.startsWith(share);
    }, 15000, share);
    assert.deepEqual(JSON.parse(readFileSync(file, "utf8")).bookmarks, [{ name: `127.0.0.1:${open.port}`, url, mountPath: share }]);

    await clickAt(session, await centreOf(session, `${bookmarkRow} button[data-action="remove"]`));
    await answerDialog(session, "Remove network drive completely", "Remove completely");
    await waitFor(session, (row) => !document.querySelector(row), 30000, bookmarkRow);
    assert.deepEqual(JSON.parse(readFileSync(file, "utf8")).bookmarks, []);
  } finally {
    await program.stop();
    open.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
