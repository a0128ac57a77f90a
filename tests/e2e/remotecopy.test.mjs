// Copies to the program's own drives as the user starts them: F5 of a big file to the other
// pane at an SFTP drive (direct upload) and at a WebDAV drive (through rclone), F6 of a folder
// holding ".TandemixUndo" to the SFTP drive, and the sync preview between a local folder and a
// WebDAV drive folder. The drives are mounted through the bridge; the servers run on 127.0.0.1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { writeBigFile } from "./big_files.mjs";
import { freshHome, startProgram, showFolders, waitFor, waitForPanes } from "./harness.mjs";
import { keyringStarter } from "./keyring.mjs";
import { startSftpServer, startWebdavServer } from "./servers.mjs";
import { percentsUntilDone } from "./job_progress.mjs";
import { keys } from "./xkeys.mjs";

const until = (session, predicate, ms = 30000, ...args) => waitFor(session, predicate, ms, ...args);
const password = "s3cret 'pw'";

// The programs the drives need, with an sftp client held to 50 MB/s (`-l` in Kbit/s): on a fast
// machine 300 MB would otherwise arrive before the first progress line (the client's, like rclone's,
// comes once a second).
function slowSftpPrograms(dir) {
  const programs = join(dir, "programs");
  mkdirSync(programs);
  for (const [name, path] of [["ssh", "/usr/bin/ssh"], ["ssh-keyscan", "/usr/bin/ssh-keyscan"], ["ssh-keygen", "/usr/bin/ssh-keygen"],
    ["sshfs", "/usr/bin/sshfs"], ["rclone", "/usr/bin/rclone"], ["curl", "/usr/bin/curl"], ["umount", "/bin/umount"], ["mount", "/bin/mount"],
    ["fusermount3", "/bin/fusermount3"], ["gio", "/usr/bin/gio"], ["sh", "/bin/sh"], ["ls", "/bin/ls"], ["rm", "/bin/rm"]]) {
    symlinkSync(path, join(programs, name));
  }
  writeFileSync(join(programs, "sftp"), '#!/bin/sh\nexec /usr/bin/sftp -l 400000 "$@"\n', { mode: 0o755 });
  return programs;
}

// The program with its keyring, both panes loaded, and a drive of `protocol` mounted.
async function withDrive(protocol, body) {
  const dir = mkdtempSync("/tmp/tandemix-e2e-remotecopy-");
  const server = protocol === "sftp" ? await startSftpServer(dir, password) : await startWebdavServer(dir, password);
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const program = await startProgram({
    home,
    binary: keyringStarter(dir),
    // rclone held to 100 MB/s, for the same reason as the sftp client (see slowSftpPrograms).
    env: { XDG_RUNTIME_DIR: runtime, RCLONE_CA_CERT: join(dir, "cert.pem"), RCLONE_BWLIMIT: "100M" },
    args: [`--program-folder=${slowSftpPrograms(dir)}`],
  });
  const { session } = program;
  try {
    await waitForPanes(session);
    const spec = {
      protocol, host: "127.0.0.1", port: server.port, username: "ann",
      path: "", label: `E2E ${protocol}`, domain: "", basePath: "", vendor: "",
    };
    const drive = await session.executeAsync(async (spec, password) => {
      const invoke = window.__TANDEMIX__.invoke;
      if (spec.protocol === "sftp") {
        const keys = await invoke("remote_host_keys", { host: spec.host, port: spec.port });
        await invoke("remote_trust_host", { host: spec.host, port: spec.port, fingerprints: keys.fingerprints });
        await invoke("save_remote_password", { spec, password });
      }
      return invoke("mount_remote", { spec, password, allowInsecure: false }).then((v) => v, (e) => "failed: " + e);
    }, spec, password);
    assert.ok(drive.startsWith("/"), drive);
    // Opened in a pane only once it lists: a pane that cannot open it stays where it was, and F5
    // would then copy into that local folder instead.
    await until(session, (drive) => {
      const store = window.__TANDEMIX_STORE__;
      if (store.appStore.right.cwd !== drive && !store.appStore.right.loading) void store.navigateTo("right", drive);
      return store.appStore.right.cwd === drive && !store.appStore.right.loading;
    }, 30000, drive);
    await body({ session, home, drive, server });
    await session.executeAsync(async (drive) => {
      const store = window.__TANDEMIX_STORE__;
      await store.navigateTo("right", "/");
      await window.__TANDEMIX__.invoke("unmount_remote", { path: drive }).catch(() => {});
    }, drive);
  } finally {
    await program.stop();
    server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

const dialogTexts = (session) => session.execute(() => [...document.querySelectorAll(".modal")].map((m) => m.textContent));
const same = (a, b) => spawnSync("cmp", [a, b]).status === 0;

for (const protocol of ["sftp", "webdav"]) {
  test(`F5 of a 300 MB file to a ${protocol} drive shows a rising percentage and arrives byte-equal`, async () => {
    await withDrive(protocol, async ({ session, home, drive, server }) => {
      const left = join(home, "left");
      mkdirSync(left);
      writeBigFile(join(left, "big.bin"), 300 * 1024 * 1024);
      await showFolders(session, left, drive, "big.bin");
      assert.equal(await session.execute(() => window.__TANDEMIX_STORE__.appStore.right.cwd), drive);
      keys("F5");
      const seen = await percentsUntilDone(session);
      assert.deepEqual(await dialogTexts(session), []);
      assert.ok(seen.length > 1 && seen.some((p) => p > 0 && p < 100), `percentages: ${seen}`);
      assert.ok(seen.every((p, i) => i === 0 || p >= seen[i - 1]), `never falling: ${seen}`);
      assert.ok(same(join(left, "big.bin"), join(server.files, "big.bin")), "the server's copy is byte-equal");
    });
  });
}

test("F6 of a folder holding .TandemixUndo to an SFTP drive stops with the move error and keeps the source", async () => {
  await withDrive("sftp", async ({ session, home, drive, server }) => {
    const left = join(home, "left");
    mkdirSync(join(left, "folder", ".TandemixUndo"), { recursive: true });
    writeFileSync(join(left, "folder", ".TandemixUndo", "old"), "o");
    writeFileSync(join(left, "folder", "a.txt"), "a");
    await showFolders(session, left, drive, "folder");
    keys("F6");
    await until(session, () => [...document.querySelectorAll(".modal")].some((m) => m.textContent.includes("Verschieben abgebrochen")));
    assert.equal(readFileSync(join(server.files, "folder", "a.txt"), "utf8"), "a");
    assert.ok(existsSync(join(left, "folder", "a.txt")) && existsSync(join(left, "folder", ".TandemixUndo", "old")));
  });
});

test("the sync preview between a local folder and a WebDAV drive folder lists a new folder once", async () => {
  await withDrive("webdav", async ({ session, home, drive, server }) => {
    const source = join(home, "source");
    mkdirSync(join(source, "new", "deeper"), { recursive: true });
    writeFileSync(join(source, "new", "a.txt"), "a");
    writeFileSync(join(source, "new", "deeper", "b.txt"), "b");
    mkdirSync(join(server.files, "target"));
    const preview = await session.executeAsync(
      (source, target) =>
        window.__TANDEMIX__.invoke("sync_preview", {
          previewId: "e2e-preview", src: source, dst: target, deleteExtra: false, ignorePatterns: [],
          verifyChecksums: false, maxFileSize: null,
        }).then((v) => v, (e) => "failed: " + e),
      source,
      join(drive, "target"),
    );
    const entries = typeof preview === "string" ? JSON.parse(preview) : preview;
    assert.deepEqual(entries.map((e) => [e.rel, e.action, e.isDir]), [["new", "copy", true]]);
  });
});
