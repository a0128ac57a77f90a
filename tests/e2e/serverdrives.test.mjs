// SMB and FTPS drives as the user connects them: Ctrl+K with an smb:// address, or the sidebar's
// "＋" with the chooser's FTPS choice, into the remote-server dialog; a wrong password refused in
// the dialog, then the drive opened, F5 of a big file to it with a rising percentage, F5 back, and
// the disconnect. The servers are Samba's smbd and vsftpd (explicit and implicit TLS) on
// 127.0.0.1; they need root.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { writeBigFile } from "./big_files.mjs";
import { freshHome, showFolders, startProgram, waitFor, waitForPanes } from "./harness.mjs";
import { centreOf, clickAt, fillField } from "./pointer.mjs";
import { chooseProtocol } from "./chooser.mjs";
import { keyringStarter } from "./keyring.mjs";
import { startFtpsServer, startSmbServer } from "./servers.mjs";
import { percentsUntilDone } from "./job_progress.mjs";
import { keys } from "./xkeys.mjs";

const english = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };
const password = "s3cret 'pw'";
const asRoot = process.getuid() === 0;
const same = (a, b) => spawnSync("cmp", [a, b]).status === 0;

async function press(session, text) {
  await clickAt(session, await centreOf(session, ".modal button", text));
}

// Ctrl+K with the share's address: the dialog opens with server, port, share and user filled in.
async function typeSmbAddress(session, server) {
  keys("ctrl+k");
  await waitFor(session, () => document.activeElement?.classList.contains("prompt-input"));
  execFileSync("xdotool", ["type", "--delay", "40", `smb://ann@127.0.0.1:${server.port}/${server.share}`]);
  keys("Return");
  await waitFor(session, () => document.querySelector(".remote-modal"));
  assert.deepEqual(
    await session.execute(() => ["host", "port", "username", "path"].map((f) => document.querySelector(`.remote-${f}`).value)),
    ["127.0.0.1", String(server.port), "ann", `/${server.share}`],
  );
}

// "＋", the chooser's FTPS choice, then the dialog's protocol when it is implicit TLS.
async function chooseFtps(session, server, protocol) {
  await chooseProtocol(session, "ftps");
  await press(session, "Next");
  await waitFor(session, () => document.querySelector(".remote-modal"));
  if (protocol === "ftpsImplicit") {
    await session.execute(() => {
      const select = document.querySelector(".remote-protocol");
      select.value = "ftpsImplicit";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
  }
  await fillField(session, ".remote-host", "127.0.0.1");
  await fillField(session, ".remote-port", String(server.port));
  await fillField(session, ".remote-username", "ann");
}

const servers = [
  { protocol: "smb", start: (dir) => startSmbServer(dir, password), open: typeSmbAddress },
  { protocol: "ftpsExplicit", start: (dir) => startFtpsServer(dir, password, false), open: chooseFtps },
  { protocol: "ftpsImplicit", start: (dir) => startFtpsServer(dir, password, true), open: chooseFtps },
];

for (const { protocol, start, open } of servers) {
  test(`a ${protocol} drive: a wrong password refused in the dialog, then connected, F5 both ways with progress, disconnected`,
    { skip: asRoot ? false : "skipped as non-root: smbd and vsftpd need root" }, async () => {
      const dir = mkdtempSync("/tmp/tandemix-e2e-serverdrive-");
      let server;
      let program;
      try {
        server = await start(dir);
        writeFileSync(join(server.files, "on-the-server.txt"), "hello");
        const home = freshHome();
        const runtime = join(home, "run");
        mkdirSync(runtime, { mode: 0o700 });
        // rclone held to 100 MB/s: on a fast machine the file would otherwise arrive before the
        // first progress line (once a second).
        const env = { ...english, XDG_RUNTIME_DIR: runtime, RCLONE_BWLIMIT: "100M" };
        if (server.cert) env.SSL_CERT_FILE = server.cert;
        program = await startProgram({ home, binary: keyringStarter(dir), env });
        const { session } = program;
        const drive = join(home, ".local/share/Tandemix/Remote/Volumes/127.0.0.1");

        await waitForPanes(session);
        await open(session, server, protocol);
        assert.equal(await session.execute(() => document.querySelector(".remote-protocol").value), protocol);
        await fillField(session, ".remote-password", "wrong");
        await press(session, "Connect");
        await waitFor(session, () => document.querySelector(".remote-modal")?.textContent.includes("Sign-in rejected"), 60000);
        assert.match(await session.execute(() => document.querySelector(".remote-modal").textContent),
          /Sign-in rejected\. Check the user name and password\./);

        await fillField(session, ".remote-password", password);
        await press(session, "Connect");
        await waitFor(session, () => !document.querySelector(".remote-modal"), 60000);
        await waitFor(session, (drive) => {
          const store = window.__TANDEMIX_STORE__.appStore;
          const pane = store[store.active];
          return pane.cwd === drive && pane.entries.some((e) => e.name === "on-the-server.txt");
        }, 30000, drive);

        const left = join(home, "left");
        mkdirSync(left);
        writeBigFile(join(left, "big.bin"), 300 * 1024 * 1024);
        await showFolders(session, left, drive, "big.bin");
        // F5 only once the file is the selection of the active left pane and the drive is shown.
        await waitFor(session, (drive) => {
          const store = window.__TANDEMIX_STORE__.appStore;
          return store.active === "left" && store.right.cwd === drive && !store.right.loading &&
            [...store.left.selected].some((p) => p.endsWith("/big.bin"));
        }, 30000, drive);
        keys("F5");
        const up = await percentsUntilDone(session);
        assert.deepEqual(await session.execute(() => [...document.querySelectorAll(".modal")].map((m) => m.textContent)), []);
        assert.ok(up.some((p) => p > 0 && p < 100), `percentages: ${up}`);
        assert.ok(up.every((p, i) => i === 0 || p >= up[i - 1]), `never falling: ${up}`);
        assert.ok(same(join(left, "big.bin"), join(server.files, "big.bin")), "the server's copy is byte-equal");

        const back = join(home, "back");
        mkdirSync(back);
        await showFolders(session, drive, back, "on-the-server.txt");
        keys("F5");
        await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.job === null, 60000);
        await waitFor(session, (back) => window.__TANDEMIX_STORE__.appStore.right.entries.some((e) => e.name === "on-the-server.txt"),
          30000, back);
        assert.equal(readFileSync(join(back, "on-the-server.txt"), "utf8"), "hello");

        const ended = await session.executeAsync(async (drive) => {
          const store = window.__TANDEMIX_STORE__;
          await store.navigateTo("left", "/");
          const invoke = window.__TANDEMIX__.invoke;
          const unmounted = await invoke("unmount_remote", { path: drive }).then(() => "ok", (e) => String(e));
          return { unmounted, mounts: await invoke("remote_mounts", {}) };
        }, drive);
        assert.deepEqual(ended, { unmounted: "ok", mounts: [] });
      } finally {
        await program?.stop();
        await server?.stop();
        rmSync(dir, { recursive: true, force: true });
      }
    });
}
