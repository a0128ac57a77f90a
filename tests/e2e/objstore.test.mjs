// S3 and Swift storage as drives in the real program: a profile imported from Portavia's file,
// its secret in Portavia's keychain service, the sidebar row, the bucket listed in a pane after a
// click, and files copied with F5. The servers are s3rver and a Swift cluster on 127.0.0.1; the
// program runs in a D-Bus session of its own with an unlocked keyring.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, stopProgram, waitFor, waitForPanes } from "./harness.mjs";
import { keyringStarter } from "./keyring.mjs";
import { centreOf, clickAt } from "./pointer.mjs";
import { startS3Server, startSwiftServer } from "./servers.mjs";
import { keys } from "./xkeys.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = (session, predicate, ...args) => waitFor(session, predicate, 30000, ...args);

// Shell text for the keyring session: Portavia's item holding the profile's secret.
const portaviaSecret = (profileId, secret) =>
  `printf %s '${secret}' | secret-tool store --label=Portavia service com.tovik.portavia.object-storage account ${profileId}`;

// Starts the program with Portavia's profiles file holding `profiles` and the secret of the
// one with `profileId` in Portavia's keychain service, and home/L holding "local.txt".
async function startWithPortaviaProfiles(dir, profiles, profileId, secret) {
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  mkdirSync(join(home, ".local/share/Portavia"), { recursive: true });
  writeFileSync(join(home, ".local/share/Portavia/profiles.json"), JSON.stringify(profiles));
  mkdirSync(join(home, "L"));
  writeFileSync(join(home, "L", "local.txt"), "from the left pane");
  const program = await startProgram({
    home, binary: keyringStarter(dir, portaviaSecret(profileId, secret)), env: { XDG_RUNTIME_DIR: runtime, LANG: "de_DE.UTF-8" },
  });
  return { home, program };
}

// Shows home/L on the left, then clicks the profile's sidebar row and waits until the right pane
// lists the drive `name` with "on-the-server.txt" in it.
async function openDriveOnTheRight(session, home, profileId, name) {
  await waitForPanes(session);
  await session.executeAsync(async (home) => {
    const store = window.__TANDEMIX_STORE__;
    await store.navigateTo("left", `${home}/L`);
    store.setActivePane("right");
  }, home);
  const row = `.sidebar .sb-item[data-row="object:${profileId}"]`;
  await until(session, (row) => document.querySelector(row) !== null, row);
  await clickAt(session, await centreOf(session, row));
  const drive = join(home, ".local/share/Tandemix/Remote/Volumes", name);
  await until(session, (drive) => {
    const s = window.__TANDEMIX_STORE__.appStore.right;
    return s.cwd === drive && !s.loading && s.entries.some((e) => e.name === "on-the-server.txt");
  }, drive);
}

test("an S3 profile from Portavia lists its bucket after a click and takes a file by F5", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-objstore-");
  const server = await startS3Server(dir, "alpha", "on-the-server.txt");
  const { home, program } = await startWithPortaviaProfiles(dir, [
    { id: "desk-1", name: "Desk", protocol: "rdp", host: "h" },
    { id: "e2e-s3", name: "E2E Bucket", protocol: "s3", objectEndpoint: server.endpoint, objectRegion: "us-east-1",
      objectContainer: "alpha", objectAccessKey: "S3RVER" },
  ], "e2e-s3", "S3RVER");
  const { session } = program;
  try {
    await openDriveOnTheRight(session, home, "e2e-s3", "E2E Bucket");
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

test("a Swift profile from Portavia lists its container, takes a file by F5 and gives one back", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-swift-");
  let server = null;
  let program = null;
  try {
    server = await startSwiftServer(dir, "swift-pw", "alpha", "on-the-server.txt");
    // Temporary auth v1 through the identity path; the project is what the profile requires.
    const started = await startWithPortaviaProfiles(dir, [
      { id: "e2e-swift", name: "E2E Swift", protocol: "swift", objectEndpoint: server.endpoint, objectContainer: "alpha",
        username: "test:tester", swiftProject: "test", swiftIdentityPath: "/auth/v1.0" },
    ], "e2e-swift", "swift-pw");
    program = started.program;
    const { home } = started;
    const { session } = program;
    await openDriveOnTheRight(session, home, "e2e-swift", "E2E Swift");
    await saveScreenshot(session, "objstore-swift-container.png");

    const copyOut = async (pane, name) => {
      await session.execute((pane, name) => {
        const store = window.__TANDEMIX_STORE__;
        store.setActivePane(pane);
        store.selectOnly(pane, store.appStore[pane].entries.findIndex((e) => e.name === name));
      }, pane, name);
      keys("F5");
      await sleep(500);
      if ((await session.execute(() => document.querySelectorAll(".modal").length)) > 0) keys("Return");
      await until(session, () => document.querySelector(".jobbar") === null);
    };
    await copyOut("left", "local.txt");
    assert.equal(server.rclone(["cat", "W:alpha/local.txt"]).stdout, "from the left pane");
    await until(session, () => window.__TANDEMIX_STORE__.appStore.right.entries.some((e) => e.name === "local.txt"));

    await copyOut("right", "on-the-server.txt");
    let copied = "";
    for (let i = 0; i < 200 && copied !== "hello"; i++) {
      try { copied = readFileSync(join(home, "L", "on-the-server.txt"), "utf8"); } catch { await sleep(100); }
    }
    assert.equal(copied, "hello");
  } finally {
    if (program) await stopProgram(program);
    server?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
