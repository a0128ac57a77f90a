// Connecting from the page in the real program: the sidebar's "＋" and the protocol chooser, the
// remote-server dialog with its host-key confirmation against `rclone serve sftp` on 127.0.0.1,
// Ctrl+K with an address, the page's refusals and the insecure-connection question, and a
// remote-desktop profile opened through the desktop's handler of portavia: URLs.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome, saveScreenshot, startProgram, waitFor } from "./harness.mjs";
import { centreOf, clickAt, fillField, setTheme } from "./pointer.mjs";
import { addDrive, chooseProtocol } from "./chooser.mjs";
import { keyringStarter } from "./keyring.mjs";
import { startS3Server, startSftpServer, startWebdavServer } from "./servers.mjs";
import { keys } from "./xkeys.mjs";

const english = { LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };
const type = (text) => execFileSync("xdotool", ["type", "--delay", "40", text]);

// The open dialog boxes: title, paragraphs and buttons.
const boxes = (session) =>
  session.execute(() =>
    [...document.querySelectorAll(".modal")].map((box) => ({
      title: box.querySelector("h2")?.textContent ?? "",
      text: [...box.querySelectorAll("p")].map((p) => p.textContent),
      buttons: [...box.querySelectorAll("button")].map((b) => b.textContent),
    })),
  );

async function press(session, text) {
  await clickAt(session, await centreOf(session, ".modal button", text));
}

// Screenshots of what is open now in both themes, ending in the dark one.
async function shoot(session, name) {
  for (const theme of ["light", "dark"]) {
    await setTheme(session, theme);
    await saveScreenshot(session, `${name}-${theme}.png`);
  }
}

// The key's fingerprint as the program lists it: "ED25519 SHA256:…".
function fingerprintOf(key) {
  const line = execFileSync("/usr/bin/ssh-keygen", ["-l", "-f", `${key}.pub`], { encoding: "utf8" });
  const [, hash, type] = /^\d+ (SHA256:\S+) .*\((\w+)\)\s*$/.exec(line);
  return `${type} ${hash}`;
}

const sshfsMounts = (folder) =>
  readFileSync("/proc/self/mountinfo", "utf8")
    .split("\n")
    .filter((line) => line.includes(" fuse.sshfs ") && line.split(" ")[4] === folder.replace(/ /g, "\\040"));

const activeCwd = (session) => session.execute(() => {
  const store = window.__TANDEMIX_STORE__.appStore;
  return store[store.active].cwd;
});

test("a server added through the chooser: host key trusted, drive opened, then again with Ctrl+K and a changed key", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-connect-");
  const password = "pw 'one'";
  let server = await startSftpServer(dir, password);
  writeFileSync(join(server.files, "on-the-server.txt"), "hello");
  const home = freshHome();
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const program = await startProgram({ home, binary: keyringStarter(dir), env: { ...english, XDG_RUNTIME_DIR: runtime } });
  const { session } = program;
  const folder = join(home, ".local/share/Tandemix/Remote/Volumes/127.0.0.1");
  try {
    await waitFor(session, (selector) => document.querySelector(selector)?.disabled === false, 15000, addDrive);
    await clickAt(session, await centreOf(session, addDrive));
    await waitFor(session, () => document.querySelector(".network-storage-modal"));
    assert.deepEqual(
      await session.execute(() => {
        const box = document.querySelector(".network-storage-modal");
        return [box.querySelector("h2").textContent, box.querySelector("select").value, box.querySelector("input").value, document.activeElement === box.querySelector("input")];
      }),
      ["Add network drive", "webdav", "https://", true],
    );
    await shoot(session, "connect-chooser");

    await session.execute(() => {
      const select = document.querySelector(".network-storage-modal select");
      select.value = "sftp";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await press(session, "Next");
    await waitFor(session, () => document.querySelector(".remote-modal"));
    await fillField(session, ".remote-host", "127.0.0.1");
    await fillField(session, ".remote-port", String(server.port));
    await fillField(session, ".remote-username", "ann");
    await fillField(session, ".remote-password", password);
    await press(session, "Connect");
    await waitFor(session, () => document.querySelector(".fingerprint-list"), 30000);
    const confirmation = await session.execute(() => ({
      prompt: document.querySelector(".remote-host-key p").textContent,
      fingerprints: [...document.querySelectorAll(".fingerprint-list li")].map((li) => li.textContent),
    }));
    assert.equal(confirmation.prompt, "“127.0.0.1” is not known yet. Check the server's fingerprint before continuing:");
    assert.deepEqual(confirmation.fingerprints, [fingerprintOf(server.key)]);
    await shoot(session, "connect-host-key");

    await press(session, "Confirm fingerprint and connect");
    await waitFor(session, () => !document.querySelector(".remote-modal"), 60000);
    assert.deepEqual(await boxes(session), []);
    await waitFor(session, (folder) => {
      const store = window.__TANDEMIX_STORE__.appStore;
      const pane = store[store.active];
      return pane.cwd === folder && pane.entries.some((e) => e.name === "on-the-server.txt");
    }, 30000, folder);
    assert.equal(await session.execute(() => {
      const store = window.__TANDEMIX_STORE__.appStore;
      return store[store.active].navigationRoot;
    }), folder);
    assert.match(readFileSync(join(home, ".local/share/Tandemix/Remote/known_hosts"), "utf8"), new RegExp(`^\\[127\\.0\\.0\\.1\\]:${server.port} ssh-ed25519 `, "m"));
    const kept = await session.executeAsync(async () => {
      const profiles = JSON.parse(localStorage.getItem("tandemix:remote-profiles:v1"));
      const { id: _id, ...spec } = profiles[0];
      const stored = await window.__TANDEMIX__.invoke("load_remote_password", { spec });
      return { profiles, stored, storage: JSON.stringify({ ...localStorage }) };
    });
    assert.deepEqual(kept.profiles.map((p) => [p.protocol, p.host, p.port, p.username]), [["sftp", "127.0.0.1", server.port, "ann"]]);
    assert.equal(kept.stored, password);
    assert.ok(!kept.storage.includes(password) && !program.driverLog().includes(password), "the password is kept only in the keychain");

    // Ctrl+K with the address: the dialog opens filled in, the password arrives from the keychain,
    // and connecting again replaces the drive without asking about the known key.
    keys("ctrl+k");
    await waitFor(session, () => document.querySelector(".prompt-input"));
    assert.equal(await session.execute(() => document.querySelector(".prompt-input").placeholder), "smb://server/share");
    type(`sftp://ann@127.0.0.1:${server.port}/`);
    keys("Return");
    await waitFor(session, () => document.querySelector(".remote-password")?.value !== "", 15000);
    assert.deepEqual(
      await session.execute(() => ["host", "port", "username"].map((f) => document.querySelector(`.remote-${f}`).value)),
      ["127.0.0.1", String(server.port), "ann"],
    );
    await press(session, "Connect");
    await waitFor(session, () => !document.querySelector(".remote-modal"), 60000);
    await waitFor(session, (folder) => {
      const store = window.__TANDEMIX_STORE__.appStore;
      return store[store.active].cwd === folder;
    }, 30000, folder);
    assert.equal(sshfsMounts(folder).length, 1);

    // The server comes back with another host key: the changed-key warning, then trust and mount.
    await server.stop();
    server = await startSftpServer(dir, password, { port: server.port, keyName: "other_key" });
    keys("ctrl+k");
    await waitFor(session, () => document.querySelector(".prompt-input"));
    type(`sftp://ann@127.0.0.1:${server.port}/`);
    keys("Return");
    await waitFor(session, () => document.querySelector(".remote-password")?.value !== "", 15000);
    await press(session, "Connect");
    await waitFor(session, () => document.querySelector(".fingerprint-list"), 30000);
    assert.deepEqual(
      await session.execute(() => [document.querySelector(".remote-host-key p").className, document.querySelector(".remote-host-key p").textContent, document.querySelector(".remote-trust").classList.contains("danger")]),
      ["warning", "The host key of “127.0.0.1” has changed. This may indicate an attack. Only continue if the server's operator confirms the new fingerprint:", true],
    );
    assert.deepEqual(await session.execute(() => [...document.querySelectorAll(".fingerprint-list li")].map((li) => li.textContent)), [fingerprintOf(server.key)]);
    await shoot(session, "connect-host-key-changed");
    await press(session, "Confirm fingerprint and connect");
    await waitFor(session, () => !document.querySelector(".remote-modal"), 60000);
    await waitFor(session, (folder) => {
      const store = window.__TANDEMIX_STORE__.appStore;
      const pane = store[store.active];
      return pane.cwd === folder && pane.entries.some((e) => e.name === "on-the-server.txt");
    }, 30000, folder);
    assert.equal(sshfsMounts(folder).length, 1);
  } finally {
    await program.stop();
    await server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("Ctrl+K refuses a host name for an insecure protocol and credentials, and asks before an insecure local address", async () => {
  const program = await startProgram({ env: english });
  const { session } = program;
  try {
    const before = await waitFor(session, () => {
      const store = window.__TANDEMIX_STORE__?.appStore;
      return store?.[store.active].cwd;
    });
    // address, the dialog that follows
    const cases = [
      ["afp://nas.local/x", { title: "Connection failed", text: ["Insecure protocols are only allowed for direct private, link-local, or loopback IP addresses on the local network."], buttons: ["OK", "Close"] }],
      ["ftp://u:p@127.0.0.1/", { title: "Connection failed", text: ["Credentials must not be included in the address. Enter them in the sign-in dialog; the desktop's keyring keeps a saved password."], buttons: ["OK", "Close"] }],
      ["http://127.0.0.1:9/", { title: "Insecure connection", text: ["http://127.0.0.1:9/ uses an insecure network protocol. Data and credentials could be read or modified in transit. Continue?"], buttons: ["Connect insecurely", "Cancel"] }],
    ];
    for (const [address, dialog] of cases) {
      keys("ctrl+k");
      await waitFor(session, () => document.querySelector(".prompt-input"));
      type(address);
      keys("Return");
      await waitFor(session, () => !document.querySelector(".prompt-input") && document.querySelector(".modal"));
      assert.deepEqual(await boxes(session), [dialog], address);
      if (address.startsWith("http:")) await shoot(session, "connect-insecure");
      await press(session, dialog.buttons[1]);
      await waitFor(session, () => !document.querySelector(".modal"));
    }
    assert.equal(await activeCwd(session), before);
    assert.equal(readFileSync("/proc/self/mountinfo", "utf8").includes("127.0.0.1:9"), false);
  } finally {
    await program.stop();
  }
});

test("a remote-desktop profile opens through the desktop's handler of portavia: URLs", async () => {
  const home = freshHome();
  const data = join(home, ".local/share");
  mkdirSync(join(data, "Portavia"), { recursive: true });
  writeFileSync(
    join(data, "Portavia/profiles.json"),
    JSON.stringify([
      { id: "pc 1/a", name: "Büro PC", host: "10.0.0.9" },
      { id: "nohost", name: "Ohne Host" },
      { id: "bucket", name: "Bucket", protocol: "s3" },
    ]),
  );
  const apps = join(data, "applications");
  mkdirSync(apps, { recursive: true });
  const recorder = join(home, "portavia-handler");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$@" >>"${recorder}.log"\n`);
  chmodSync(recorder, 0o755);
  writeFileSync(join(apps, "portavia.desktop"), `[Desktop Entry]\nType=Application\nName=Portavia\nExec=${recorder} %u\nMimeType=x-scheme-handler/portavia;\n`);
  mkdirSync(join(home, ".config"), { recursive: true });
  const mimeapps = join(home, ".config/mimeapps.list");
  writeFileSync(mimeapps, "[Default Applications]\nx-scheme-handler/portavia=portavia.desktop\n");
  execFileSync("/usr/bin/update-desktop-database", [apps]);
  const program = await startProgram({ home, env: { ...english, XDG_DATA_DIRS: "/usr/share" } });
  const { session } = program;
  try {
    await waitFor(session, () => document.querySelectorAll(".sb-rdp").length === 2, 15000);
    assert.deepEqual(await session.execute(() => [...document.querySelectorAll(".sb-rdp .sb-label")].map((e) => e.textContent)), ["Büro PC", "Ohne Host"]);
    await clickAt(session, await centreOf(session, ".sb-rdp .sb-label", "Büro PC"));
    for (let i = 0; i < 100 && !existsSync(`${recorder}.log`); i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(readFileSync(`${recorder}.log`, "utf8"), "portavia://connect?id=pc%201%2Fa\n");

    // Without a handler the opener ends unsuccessfully and the page says so (once the entry has
    // settled from the first connect).
    await waitFor(session, () => [...document.querySelectorAll(".sb-rdp")].every((e) => !e.title.startsWith("Connecting")), 15000);
    writeFileSync(mimeapps, "[Default Applications]\n");
    rmSync(join(apps, "portavia.desktop"));
    execFileSync("/usr/bin/update-desktop-database", [apps]);
    await clickAt(session, await centreOf(session, ".sb-rdp .sb-label", "Büro PC"));
    await waitFor(session, () => document.querySelector(".modal"), 30000);
    const shown = await boxes(session);
    assert.equal(shown.length, 1);
    assert.ok(shown[0].text.join(" ").includes("PortaviaRDP could not be started: exit status: 2"), JSON.stringify(shown));
  } finally {
    await program.stop();
  }
});

test("a WebDAV server behind a certificate nobody trusts is refused with the fields kept and no profile", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-webdav-");
  const server = await startWebdavServer(dir, "pw");
  const program = await startProgram({ env: english });
  const { session } = program;
  try {
    await chooseProtocol(session, "webdav");
    await fillField(session, ".network-storage-modal input", `https://127.0.0.1:${server.port}/dav/`);
    keys("Return");
    await waitFor(session, () => document.querySelector(".remote-modal"));
    const fields = () => session.execute(() =>
      ["protocol", "host", "port", "basePath"].map((f) => document.querySelector(`.remote-${f}`).value),
    );
    assert.deepEqual(await fields(), ["webdav", "127.0.0.1", String(server.port), "/dav"]);
    await fillField(session, ".remote-username", "ann");
    await fillField(session, ".remote-password", "pw");
    await press(session, "Connect");
    await waitFor(session, () => document.querySelector(".remote-error"), 60000);
    assert.equal(await session.execute(() => document.querySelector(".remote-error").textContent), "The server's certificate was not accepted.");
    assert.deepEqual(await fields(), ["webdav", "127.0.0.1", String(server.port), "/dav"]);
    assert.equal(await session.execute(() => document.querySelector(".remote-password").value), "pw");
    assert.equal(await session.execute(() => localStorage.getItem("tandemix:remote-profiles:v1")), null);
  } finally {
    await program.stop();
    server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("an object-storage profile is saved with its secret in the keychain, mounted, edited, and deleted", async () => {
  const dir = mkdtempSync("/tmp/tandemix-e2e-object-");
  const s3 = await startS3Server(dir, "photos", "holiday.txt");
  const home = freshHome();
  const program = await startProgram({ home, binary: keyringStarter(dir), env: english });
  const { session } = program;
  const stored = () => session.execute(() => localStorage.getItem("tandemix:object-storage-profiles:v1"));
  const settings = async () => {
    await waitFor(session, () => [...document.querySelectorAll(".sb-item")].some((row) => row.querySelector(".sb-label")?.textContent === "Fotos"));
    await clickAt(session, await session.execute(() => {
      const row = [...document.querySelectorAll(".sb-item")].find((r) => r.querySelector(".sb-label")?.textContent === "Fotos");
      const r = row.querySelector("[data-action='settings']").getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }));
    await waitFor(session, () => document.querySelector(".object-profile-modal"));
  };
  try {
    await chooseProtocol(session, "s3");
    await press(session, "Next");
    await waitFor(session, () => document.querySelector(".object-profile-modal"));
    assert.equal(await session.execute(() => document.querySelector(".object-profile-modal h2").textContent), "Add object storage");
    await press(session, "Save");
    await waitFor(session, () => document.querySelectorAll(".modal").length === 2);
    assert.equal((await boxes(session))[1].text[0], "Please complete all required fields, including the secret.");
    await press(session, "OK");
    await fillField(session, ".object-name", " Fotos ");
    await fillField(session, ".object-endpoint", `http://127.0.0.1:${s3.port}`);
    await fillField(session, ".object-accessKey", "S3RVER");
    await fillField(session, ".object-container", "photos");
    await fillField(session, ".object-secret", "S3RVER");
    await press(session, "Save");
    await waitFor(session, () => !document.querySelector(".object-profile-modal"));
    const saved = JSON.parse(await stored());
    assert.deepEqual(saved.map((p) => [p.name, p.protocol, p.endpoint, p.accessKey, p.region, p.container]), [["Fotos", "s3", `http://127.0.0.1:${s3.port}`, "S3RVER", "us-east-1", "photos"]]);
    const storage = await session.execute(() => localStorage.getItem("tandemix:object-storage-profiles:v1"));
    assert.ok(!/secret/i.test(storage), "no secret in the stored profile");

    // The sidebar registers the profile as a drive and the pane lists the bucket's object.
    await clickAt(session, await centreOf(session, ".sb-item .sb-label", "Fotos"));
    await waitFor(session, () => {
      const store = window.__TANDEMIX_STORE__.appStore;
      return store[store.active].entries.some((e) => e.name === "holiday.txt");
    }, 60000);

    await settings();
    await waitFor(session, () => !document.querySelector(".object-secret-status").classList.contains("missing"), 15000);
    assert.equal(await session.execute(() => document.querySelector(".object-secret-status").textContent), "✓ Stored in the desktop's keyring");
    await shoot(session, "connect-object-profile");
    await session.execute(() => {
      const pick = (selector, value) => {
        const select = document.querySelector(selector);
        select.value = value;
        select.dispatchEvent(new Event("change", { bubbles: true }));
      };
      pick(".object-protocol", "swift");
      pick(".object-keystone", "v2");
    });
    assert.deepEqual(
      await session.execute(() => [document.querySelector(".object-swiftIdentityPath").value, !!document.querySelector(".object-swiftUserDomain"), !!document.querySelector(".object-swiftProjectDomain")]),
      ["/v2.0", false, false],
    );
    await shoot(session, "connect-object-swift-v2");
    const before = await stored();
    await press(session, "Cancel");
    await waitFor(session, () => !document.querySelector(".object-profile-modal"));
    assert.equal(await stored(), before);

    await settings();
    await press(session, "Delete");
    await waitFor(session, () => document.querySelectorAll(".modal").length === 2);
    assert.deepEqual((await boxes(session))[1].text, ["Really remove “Fotos” and its secret in the keyring?"]);
    await session.execute(() => [...document.querySelectorAll(".modal")][1].querySelector("button.danger").click());
    await waitFor(session, () => !document.querySelector(".modal"));
    assert.equal(await stored(), "[]");
    assert.equal(await session.executeAsync(async (id) => window.__TANDEMIX__.invoke("has_object_storage_secret", { profileId: id }), saved[0].id), false);
  } finally {
    await program.stop();
    s3.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
