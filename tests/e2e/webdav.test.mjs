// F5 onto a WebDAV volume: a real davfs2 mount (this run's own mount namespace) of `rclone serve
// webdav` on 127.0.0.1, the server's login in the program's own keyring, and curl replaced by a
// wrapper that records each request's configuration before it runs the real one. The copy job
// goes to the server with PUT and PROPFIND, not through the mount.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { chmodSync, closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { endsWithThisProcess, freePort, freshHome, portAccepts, rootOnly, startProgram, stopProgram, waitFor, waitForPanes } from "./harness.mjs";
import { keyringStarter } from "./keyring.mjs";
import { keys } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = (session, predicate, ...args) => waitFor(session, predicate, 30000, ...args);

async function startWebDavServer(dir, password) {
  const files = join(dir, "server");
  mkdirSync(files);
  const port = await freePort();
  const log = openSync(join(dir, "server.log"), "a");
  const server = spawn("/usr/bin/rclone", ["serve", "webdav", files, "--addr", `127.0.0.1:${port}`, "--dir-cache-time", "0s"], {
    env: { ...process.env, RCLONE_USER: "ann", RCLONE_PASS: password, RCLONE_CONFIG: "" },
    stdio: ["ignore", log, log],
  });
  endsWithThisProcess(server);
  closeSync(log);
  for (let i = 0; i < 200 && !(await portAccepts(port)); i++) await sleep(50);
  return { port, files, stop: () => server.kill("SIGKILL") };
}

// A curl that appends its arguments and configuration to DIR/curl.log, then runs the real one.
function recordingCurl(dir) {
  const path = join(dir, "curl");
  writeFileSync(
    path,
    "#!/bin/sh\n" +
      'log="$(dirname "$0")/curl.log"\n' +
      "in=$(mktemp) || exit 125\n" +
      'cat >"$in"\n' +
      '{ printf "ARGS %s\\n" "$*"; cat "$in"; printf "\\nEND\\n"; } >>"$log"\n' +
      'exec 3<"$in"\nrm -f "$in"\nexec /usr/bin/curl "$@" <&3 3<&-\n',
  );
  chmodSync(path, 0o755);
}

test("F5 onto a mounted WebDAV volume uploads straight to its server", { skip: rootOnly("davfs2 mounts need root") }, async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-webdav-");
  const password = 'pw "dav"';
  const server = await startWebDavServer(dir, password);
  // Everything after the server is up runs inside the try, so that a failure anywhere stops it.
  let program;
  let volume;
  try {
    const url = `http://127.0.0.1:${server.port}/`;
    volume = join(dir, "volume");
    mkdirSync(volume);
    // davfs2's own login file; folder reads need buf_size 64 on newer kernels.
    writeFileSync(join(dir, "secrets"), `${url} ann "pw \\"dav\\""\n`, { mode: 0o600 });
    writeFileSync(join(dir, "davfs2.conf"), `secrets ${join(dir, "secrets")}\nuse_locks 0\nbuf_size 64\n`);
    execFileSync("mount", ["-t", "davfs", "-o", `conf=${join(dir, "davfs2.conf")}`, url, volume], { stdio: "ignore" });

    const home = freshHome();
    const runtime = join(home, "run");
    mkdirSync(runtime, { mode: 0o700 });
    const programs = join(home, "programs");
    mkdirSync(programs);
    recordingCurl(programs);
    const local = join(home, "local");
    mkdirSync(local);
    const content = "bytes for the server\n".repeat(1000);
    writeFileSync(join(local, "report.txt"), content);
    writeFileSync(join(dir, "password"), password);
    const store =
      `secret-tool store --label=dav xdg:schema org.gnome.keyring.NetworkPassword server 127.0.0.1 ` +
      `port ${server.port} protocol http user ann <'${join(dir, "password")}'`;
    program = await startProgram({
      home,
      binary: keyringStarter(dir, store),
      env: { XDG_RUNTIME_DIR: runtime },
      args: [`--program-folder=${programs}`],
    });
    const { session } = program;
    await waitForPanes(session);
    await session.executeAsync(
      async (left, right) => {
        const store = window.__TANDEMIX_STORE__;
        await store.navigateTo("left", left);
        await store.navigateTo("right", right);
        store.setActivePane("left");
        store.selectOnly("left", store.appStore.left.entries.findIndex((e) => e.name === "report.txt"));
      },
      local,
      volume,
    );
    assert.equal(await session.execute(() => window.__TANDEMIX_STORE__.appStore.right.cwd), volume);
    keys("F5");
    // A small file may be up before the bar is drawn: the job's end is the server holding it.
    const onServer = () => {
      try {
        return readFileSync(join(server.files, "report.txt"), "utf8") === content;
      } catch {
        return false;
      }
    };
    for (let i = 0; i < 600 && !onServer(); i++) await sleep(50);
    await until(session, () => window.__TANDEMIX_STORE__.appStore.job === null && document.querySelector(".jobbar") === null);

    assert.equal(readFileSync(join(server.files, "report.txt"), "utf8"), content);
    const log = readFileSync(join(programs, "curl.log"), "utf8");
    const requests = log.split("\nEND\n").filter((r) => r.trim() !== "");
    for (const request of requests) assert.ok(request.startsWith("ARGS --disable --config -\n"), request);
    const put = requests.find((r) => r.includes("\nupload-file = "));
    assert.ok(put, log);
    assert.ok(put.includes(`\nurl = "${url}report.txt"\n`), put);
    assert.ok(put.includes('\nuser = "ann:pw \\"dav\\""'), put);
    // The server is asked whether the name is free before the PUT (only a name of the upload's
    // own is ever cleaned up), and confirms the size after it.
    const asks = requests.flatMap((r, i) => (r.includes('\nrequest = "PROPFIND"\n') && r.includes(`\nurl = "${url}report.txt"\n`) ? [i] : []));
    const putAt = requests.indexOf(put);
    assert.ok(asks.some((i) => i < putAt) && asks.some((i) => i > putAt), log);
  } finally {
    if (program) await stopProgram(program);
    try {
      if (volume) execFileSync("umount", [volume], { stdio: "ignore" });
    } catch {}
    server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
