// An NFS export connected through the page's NFS dialog in the real program. This kernel has no
// NFS client, so mount(8) is the stand-in of tests/fakes, which records its arguments and mounts
// a tmpfs holding file.txt on the drive folder; unmounting, listing and the folders are real.
// The dialog is reached through the sidebar's "＋" and the protocol chooser; the drive leaves
// through its ⏏, and the saved profile's settings button opens the dialog filled in again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";
import { recordedCalls } from "./fake_log.mjs";
import { chooseProtocol } from "./chooser.mjs";
import { centreOf, clickAt, fillField, setTheme } from "./pointer.mjs";

const mountFake = new URL("../fakes/mount", import.meta.url).pathname;
const english = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined, GTK_THEME: undefined };
const profileKey = "tandemix:nfs-profiles:v1";

const choose = (session, selector, value) =>
  session.execute(
    (selector, value) => {
      const box = document.querySelector(selector);
      box.value = value;
      box.dispatchEvent(new Event("change", { bubbles: true }));
    },
    selector,
    value,
  );

const click = async (session, selector) => clickAt(session, await centreOf(session, selector));

const nfsRow = ".sidebar .sb-item[data-row='nfs:nfs://127.0.0.1/export']";
const errorLine = (session) => session.execute(() => document.querySelector(".modal .nfs-error")?.textContent ?? null);
const mounted = (folder) => readFileSync("/proc/self/mountinfo", "utf8").split("\n").some((line) => line.split(" ")[4] === folder);

test("an NFS export added through the chooser is refused without consent, rejected by the server, then mounted, listed and ejected", async () => {
  const home = freshHome();
  const programs = join(home, "programs");
  mkdirSync(programs);
  symlinkSync(mountFake, join(programs, "mount"));
  for (const [name, path] of [["umount", "/bin/umount"], ["fusermount3", "/bin/fusermount3"], ["sh", "/bin/sh"], ["ls", "/bin/ls"], ["rm", "/bin/rm"], ["gio", "/usr/bin/gio"]]) {
    symlinkSync(path, join(programs, name));
  }
  const fake = join(programs, "mount");
  const folder = join(home, ".local/share/Tandemix/Remote/Volumes/export");

  const program = await startProgram({ home, env: english, args: [`--program-folder=${programs}`] });
  const { session } = program;
  try {
    // Opened once the panes have listed, so the sidebar no longer moves under the pointer.
    await waitFor(session, () => {
      const s = window.__TANDEMIX_STORE__?.appStore;
      return s && s.left.cwd !== "" && !s.left.loading && !s.right.loading;
    });
    await chooseProtocol(session, "nfs");
    await clickAt(session, await centreOf(session, ".network-storage-modal button", "Next"));
    await waitFor(session, () => document.querySelector(".modal h2")?.textContent === "Connect NFS share");
    assert.equal(await session.execute(() => document.activeElement?.classList.contains("nfs-host")), true);
    await fillField(session, ".modal .nfs-host", "127.0.0.1");
    await fillField(session, ".modal .nfs-path", "/export");

    await choose(session, ".modal select.nfs-security", "krb5");
    await waitFor(session, () => !!document.querySelector(".modal .nfs-realm"));
    for (const theme of ["light", "dark"]) {
      await setTheme(session, theme);
      await saveScreenshot(session, `nfs-dialog-krb5-${theme}.png`);
    }

    await choose(session, ".modal select.nfs-security", "sys");
    await click(session, ".modal .nfs-connect");
    await waitFor(session, () => document.querySelector(".modal .nfs-error")?.textContent.startsWith("This connection transfers unencrypted."));
    assert.deepEqual(recordedCalls(`${fake}.log`), []);
    assert.equal(existsSync(folder), false);

    writeFileSync(`${fake}.err`, "mount.nfs: access denied by server while mounting 127.0.0.1:/export\n");
    writeFileSync(`${fake}.status`, "32");
    await click(session, ".modal .nfs-accept-insecure input");
    await click(session, ".modal .nfs-connect");
    await waitFor(session, () => document.querySelector(".modal .nfs-error")?.textContent.startsWith("The server rejected this computer."));
    assert.equal(await session.execute(() => document.querySelector(".modal .nfs-host").value), "127.0.0.1");
    assert.equal(existsSync(folder), false);

    rmSync(`${fake}.err`);
    rmSync(`${fake}.status`);
    writeFileSync(`${fake}.tmpfs`, "");
    await click(session, ".modal .nfs-connect");
    await waitFor(session, () => !document.querySelector(".modal"));
    await waitFor(
      session,
      (folder) => {
        const s = window.__TANDEMIX_STORE__.appStore;
        const pane = s[s.active];
        return pane.cwd === folder && pane.entries.some((e) => e.name === "file.txt");
      },
      15000,
      folder,
    );
    assert.deepEqual(recordedCalls(`${fake}.log`).at(-1), ["-t", "nfs", "-o", "noresvport,sec=sys", "127.0.0.1:/export", folder]);
    assert.equal(mounted(folder), true);
    const saved = await session.execute((key) => JSON.parse(localStorage.getItem(key)), profileKey);
    assert.deepEqual(saved.map((p) => [p.id, p.security, p.allowInsecure]), [["nfs://127.0.0.1/export", "sys", true]]);
    // The profile's row names it by its label, else its host; its tooltip is the drive's folder.
    await waitFor(session, (row) => !!document.querySelector(row + " [data-action='unmount']"), 15000, nfsRow);
    assert.deepEqual(
      await session.execute((row) => [document.querySelector(row).title, document.querySelector(row + " .sb-label").textContent], nfsRow),
      [folder, "127.0.0.1"],
    );

    // ⏏ on the drive, confirmed: unmounted, its folder removed, the pane gone elsewhere, and the
    // sidebar keeps only the saved profile's disconnected row.
    await click(session, `${nfsRow} [data-action='unmount']`);
    await waitFor(session, () => document.querySelector(".modal h2")?.textContent === "Unmount (keep bookmark)");
    await clickAt(session, await centreOf(session, ".modal button", "Unmount (keep bookmark)"));
    await waitFor(session, (row) => document.querySelector(row)?.classList.contains("disconnected"), 15000, nfsRow);
    assert.equal(mounted(folder), false);
    assert.equal(existsSync(folder), false);
    assert.deepEqual(
      await session.execute((row, folder) => ({
        modal: !!document.querySelector(".modal"),
        eject: !!document.querySelector(row + " [data-action='unmount']"),
        drives: [...document.querySelectorAll(".sidebar .sb-item[data-row]")].map((e) => e.dataset.row).filter((r) => r.includes(folder)),
      }), nfsRow, folder),
      { modal: false, eject: false, drives: [] },
    );
    await waitFor(session, (folder) => {
      const s = window.__TANDEMIX_STORE__.appStore;
      return !s.left.cwd.startsWith(folder) && !s.right.cwd.startsWith(folder);
    }, 15000, folder);

    // The saved profile's settings button opens the dialog with what was connected.
    await click(session, `${nfsRow} [data-action='settings']`);
    await waitFor(session, () => document.querySelector(".modal h2")?.textContent === "Connect NFS share");
    assert.deepEqual(
      await session.execute(() => [".nfs-host", ".nfs-path", "select.nfs-security"].map((s) => document.querySelector(".modal " + s).value)),
      ["127.0.0.1", "/export", "sys"],
    );
  } finally {
    await stopProgram(program);
  }
});
