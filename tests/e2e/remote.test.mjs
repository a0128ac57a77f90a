// A server connected as a drive through the real bridge: host keys shown and trusted, an SFTP
// mount through sshfs, its listing, the drive list, the keychain and the disconnect. The program
// runs in a D-Bus session of its own with an unlocked keyring; the server is `rclone serve sftp`
// on 127.0.0.1 with its login in the environment.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { freshHome, startProgram } from "./harness.mjs";
import { keyringStarter, startSftpServer } from "./servers.mjs";

test("an SFTP server is trusted, mounted, listed and disconnected through the bridge", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-remote-");
  const password = "s3cret 'pw'";
  const server = await startSftpServer(dir, password);
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const program = await startProgram({ home, binary: keyringStarter(dir), env: { XDG_RUNTIME_DIR: runtime } });
  try {
    const spec = {
      protocol: "sftp", host: "127.0.0.1", port: server.port, username: "ann",
      path: "", label: "E2E Server", domain: "", basePath: "", vendor: "",
    };
    const seen = await program.session.executeAsync(async (spec, password) => {
      const invoke = window.__TANDEMIX__.invoke;
      const attempt = (name, args) => invoke(name, args).then((v) => ({ ok: v }), (e) => ({ error: String(e) }));
      const keys = await invoke("remote_host_keys", { host: spec.host, port: spec.port });
      const before = await attempt("mount_remote", { spec, password, allowInsecure: false });
      const foreign = await attempt("remote_trust_host", {
        host: spec.host, port: spec.port, fingerprints: ["ED25519 SHA256:" + "A".repeat(43)],
      });
      const trusted = await attempt("remote_trust_host", { host: spec.host, port: spec.port, fingerprints: keys.fingerprints });
      const again = await invoke("remote_host_keys", { host: spec.host, port: spec.port });
      const folder = await invoke("mount_remote", { spec, password, allowInsecure: false });
      const listing = await invoke("list_dir", { path: folder, showHidden: false });
      const mounts = await invoke("remote_mounts", {});
      const saved = await attempt("save_remote_password", { spec, password });
      const loaded = await invoke("load_remote_password", { spec });
      const unmounted = await attempt("unmount_remote", { path: folder });
      const after = await invoke("remote_mounts", {});
      return JSON.stringify({ keys, before, foreign, trusted, again, folder, listing, mounts, saved, loaded, unmounted, after });
    }, spec, password);
    const r = JSON.parse(seen);
    assert.equal(r.keys.host, "127.0.0.1");
    assert.equal(r.keys.fingerprints.length, 1);
    assert.match(r.keys.fingerprints[0], /^ED25519 SHA256:/);
    assert.deepEqual([r.keys.trusted, r.keys.changed], [false, false]);
    assert.deepEqual(r.before, { error: "err.remote.hostKeyUnknown" });
    assert.deepEqual(r.foreign, { error: "err.remote.hostKeyChanged" });
    assert.deepEqual(r.trusted, { ok: null });
    assert.equal(r.again.trusted, true);
    assert.equal(r.folder, join(home, ".local/share/Tandemix/Remote/Volumes/E2E Server"));
    assert.deepEqual(r.listing.entries.map((e) => [e.name, e.size]), [["on-the-server.txt", 5]]);
    assert.deepEqual(r.mounts, [
      { path: r.folder, homePath: null, label: "E2E Server", descriptor: `sftp://ann@127.0.0.1:${server.port}` },
    ]);
    assert.deepEqual(r.saved, { ok: null });
    assert.equal(r.loaded, password);
    assert.deepEqual(r.unmounted, { ok: null });
    assert.deepEqual(r.after, []);
  } finally {
    await program.stop();
    server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
