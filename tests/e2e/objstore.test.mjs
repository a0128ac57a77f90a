// An S3 bucket as a drive in the real program: a profile imported from Portavia's file, its
// secret in Portavia's keychain service, the sidebar row, the bucket listed in a pane after a
// click, and a local file copied onto it with F5. The server is s3rver on 127.0.0.1; the program
// runs in a D-Bus session of its own with an unlocked keyring.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { freshHome, programPath, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";
import { centreOf, clickAt } from "./pointer.mjs";
import { keys } from "./xkeys.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = (session, predicate, ...args) => waitFor(session, predicate, 30000, ...args);

async function startS3(dir) {
  const log = join(dir, "s3rver.log");
  const fd = openSync(log, "a");
  const server = spawn(
    "/usr/bin/node",
    [join(root, "ui/node_modules/s3rver/bin/s3rver.js"), "-d", join(dir, "s3"), "-a", "127.0.0.1", "-p", "0",
     "--configure-bucket", "alpha"],
    { stdio: ["ignore", fd, fd] },
  );
  closeSync(fd);
  let port = 0;
  for (let i = 0; i < 400 && !port; i++) {
    const found = /S3rver listening on 127\.0\.0\.1:(\d+)/.exec(readFileSync(log, "utf8"));
    if (found) port = Number(found[1]);
    else await sleep(50);
  }
  assert.ok(port, readFileSync(log, "utf8"));
  return { endpoint: `http://127.0.0.1:${port}`, stop: () => server.kill("SIGKILL") };
}

// rclone on the bucket with the server's settings, as a user would check it.
function rclone(endpoint, args, input = "") {
  const env = {
    ...process.env, RCLONE_CONFIG: "", RCLONE_CONFIG_S_TYPE: "s3", RCLONE_CONFIG_S_PROVIDER: "Other",
    RCLONE_CONFIG_S_ENV_AUTH: "false", RCLONE_CONFIG_S_ACCESS_KEY_ID: "S3RVER", RCLONE_CONFIG_S_SECRET_ACCESS_KEY: "S3RVER",
    RCLONE_CONFIG_S_REGION: "us-east-1", RCLONE_CONFIG_S_ENDPOINT: endpoint, RCLONE_CONFIG_S_FORCE_PATH_STYLE: "true",
  };
  delete env.AWS_CA_BUNDLE;
  return spawnSync("/usr/bin/rclone", args, { env, encoding: "utf8", input });
}

// The program inside dbus-run-session with an unlocked keyring that holds Portavia's item.
function keyringStarter(dir, profileId, secret) {
  const script = join(dir, "with-keyring");
  writeFileSync(
    script,
    "#!/bin/sh\n" +
      "exec dbus-run-session -- /bin/sh -c " +
      "'printf e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; " +
      `printf %s \"${secret}\" | secret-tool store --label=Portavia service com.tovik.portavia.object-storage account ${profileId}; ` +
      "exec \"$0\" \"$@\"' " +
      `'${programPath}' "$@"\n`,
  );
  chmodSync(script, 0o755);
  return script;
}

test("an S3 profile from Portavia lists its bucket after a click and takes a file by F5", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-objstore-");
  const server = await startS3(dir);
  const put = rclone(server.endpoint, ["rcat", "S:alpha/on-the-server.txt"], "hello");
  assert.equal(put.status, 0, put.stderr);
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  mkdirSync(join(home, ".local/share/Portavia"), { recursive: true });
  writeFileSync(
    join(home, ".local/share/Portavia/profiles.json"),
    JSON.stringify([
      { id: "desk-1", name: "Desk", protocol: "rdp", host: "h" },
      { id: "e2e-s3", name: "E2E Bucket", protocol: "s3", objectEndpoint: server.endpoint, objectRegion: "us-east-1",
        objectContainer: "alpha", objectAccessKey: "S3RVER" },
    ]),
  );
  mkdirSync(join(home, "L"));
  writeFileSync(join(home, "L", "local.txt"), "from the left pane");
  const program = await startProgram({
    home, binary: keyringStarter(dir, "e2e-s3", "S3RVER"), env: { XDG_RUNTIME_DIR: runtime, LANG: "de_DE.UTF-8" },
  });
  const { session } = program;
  try {
    await until(session, () => {
      const s = window.__TANDEMIX_STORE__?.appStore;
      return s && s.left.cwd !== "" && s.right.cwd !== "" && !s.left.loading && !s.right.loading;
    });
    await session.executeAsync(async (home) => {
      const store = window.__TANDEMIX_STORE__;
      await store.navigateTo("left", `${home}/L`);
      store.setActivePane("right");
    }, home);
    await until(session, () => document.querySelector('.sidebar .sb-item[data-row="object:e2e-s3"]') !== null);
    await clickAt(session, await centreOf(session, '.sidebar .sb-item[data-row="object:e2e-s3"]'));
    const drive = join(home, ".local/share/Tandemix/Remote/Volumes/E2E Bucket");
    await until(session, (drive) => {
      const s = window.__TANDEMIX_STORE__.appStore.right;
      return s.cwd === drive && !s.loading && s.entries.some((e) => e.name === "on-the-server.txt");
    }, drive);
    await saveScreenshot(session, "objstore-bucket.png");

    await session.execute(() => {
      const store = window.__TANDEMIX_STORE__;
      store.setActivePane("left");
      store.selectOnly("left", store.appStore.left.entries.findIndex((e) => e.name === "local.txt"));
    });
    keys("F5");
    await sleep(500);
    if ((await session.execute(() => document.querySelectorAll(".modal").length)) > 0) keys("Return");
    let listed = "";
    for (let i = 0; i < 200 && !listed.includes("local.txt"); i++) {
      listed = rclone(server.endpoint, ["lsjson", "S:alpha"]).stdout;
      if (!listed.includes("local.txt")) await sleep(100);
    }
    assert.match(listed, /"Name":"local.txt","Size":18/);
    await until(session, () => document.querySelector(".jobbar") === null);
    assert.equal(rclone(server.endpoint, ["cat", "S:alpha/local.txt"]).stdout, "from the left pane");
  } finally {
    await stopProgram(program);
    server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
