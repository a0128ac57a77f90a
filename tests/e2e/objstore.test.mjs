// An S3 bucket as a drive in the real program: a profile imported from Portavia's file, its
// secret in Portavia's keychain service, the sidebar row, the bucket listed in a pane after a
// click, and a local file copied onto it with F5. The server is s3rver on 127.0.0.1; the program
// runs in a D-Bus session of its own with an unlocked keyring.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, stopProgram, waitFor, waitForPanes } from "./harness.mjs";
import { keyringStarter } from "./keyring.mjs";
import { centreOf, clickAt } from "./pointer.mjs";
import { startS3Server } from "./servers.mjs";
import { keys } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = (session, predicate, ...args) => waitFor(session, predicate, 30000, ...args);

// Shell text for the keyring session: Portavia's item holding the profile's secret.
const portaviaSecret = (profileId, secret) =>
  `printf %s '${secret}' | secret-tool store --label=Portavia service com.tovik.portavia.object-storage account ${profileId}`;

test("an S3 profile from Portavia lists its bucket after a click and takes a file by F5", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-objstore-");
  const server = await startS3Server(dir, "alpha", "on-the-server.txt");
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
    home, binary: keyringStarter(dir, portaviaSecret("e2e-s3", "S3RVER")), env: { XDG_RUNTIME_DIR: runtime, LANG: "de_DE.UTF-8" },
  });
  const { session } = program;
  try {
    await waitForPanes(session);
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
      listed = server.rclone(["lsjson", "S:alpha"]).stdout;
      if (!listed.includes("local.txt")) await sleep(100);
    }
    assert.match(listed, /"Name":"local.txt","Size":18/);
    await until(session, () => document.querySelector(".jobbar") === null);
    assert.equal(server.rclone(["cat", "S:alpha/local.txt"]).stdout, "from the left pane");
  } finally {
    await stopProgram(program);
    server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
