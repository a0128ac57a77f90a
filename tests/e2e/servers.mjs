// Servers on 127.0.0.1 for the whole-program tests of remote drives, and a start script that
// runs the program in a D-Bus session of its own with gnome-keyring's login keyring unlocked.
import { spawn, execFileSync } from "node:child_process";
import { chmodSync, closeSync, mkdirSync, openSync, readFileSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";
import { freePort, programPath } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function accepts(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.on("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
}

// `rclone serve sftp` of dir/files (made here when missing, with on-the-server.txt) for "ann";
// symbolic links on its disk show as ".rclonelink" files, never followed. Files put on its disk
// later show at once, unless `cachedFolders` (for folders of thousands, which the server would
// otherwise list again for every look-up); then make them before the start.
export async function startSftpServer(dir, password, { cachedFolders = false } = {}) {
  const key = join(dir, "host_key");
  execFileSync("/usr/bin/ssh-keygen", ["-q", "-t", "ed25519", "-N", "", "-C", "", "-f", key]);
  const files = join(dir, "files");
  mkdirSync(files, { recursive: true });
  writeFileSync(join(files, "on-the-server.txt"), "hello");
  const port = await freePort();
  const log = openSync(join(dir, "server.log"), "a");
  const server = spawn(
    "/usr/bin/rclone",
    ["serve", "sftp", files, "--addr", `127.0.0.1:${port}`, "--key", key, "--dir-cache-time", cachedFolders ? "1h" : "0s", "--links"],
    { env: { ...process.env, RCLONE_USER: "ann", RCLONE_PASS: password, RCLONE_CONFIG: "" }, stdio: ["ignore", log, log] },
  );
  closeSync(log);
  for (let i = 0; i < 200 && !(await accepts(port)); i++) await sleep(50);
  return { port, files, stop: () => server.kill("SIGKILL"), log: () => readFileSync(join(dir, "server.log"), "utf8") };
}

// The program inside dbus-run-session, with gnome-keyring's login keyring unlocked.
export function keyringStarter(dir) {
  const script = join(dir, "with-keyring");
  writeFileSync(
    script,
    "#!/bin/sh\n" +
      "exec dbus-run-session -- /bin/sh -c " +
      "'printf e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec \"$0\" \"$@\"' " +
      `'${programPath}' "$@"\n`,
  );
  chmodSync(script, 0o755);
  return script;
}


// ftp-srv serving `root`, the login "ann" landing in root/`loginFolder`.
export async function startFtpServer(dir, root, loginFolder, password) {
  mkdirSync(join(root, loginFolder), { recursive: true });
  const port = await freePort();
  const log = openSync(join(dir, "ftp.log"), "a");
  const server = spawn(process.execPath, [new URL("../servers/ftp_server.mjs", import.meta.url).pathname, String(port), root, loginFolder], {
    env: { ...process.env, FTP_TEST_USER: "ann", FTP_TEST_PASS: password },
    stdio: ["ignore", log, log],
  });
  closeSync(log);
  for (let i = 0; i < 200 && !(await accepts(port)); i++) await sleep(50);
  return { port, stop: () => server.kill("SIGKILL"), log: () => readFileSync(join(dir, "ftp.log"), "utf8") };
}
