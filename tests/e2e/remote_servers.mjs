// Servers on 127.0.0.1 for the end-to-end tests of remote drives, their logins in the
// environment only, and the start script that runs the program in a D-Bus session of its own
// with gnome-keyring's login keyring unlocked.
import { spawn, execFileSync } from "node:child_process";
import { chmodSync, closeSync, mkdirSync, openSync, readFileSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";
import { freePort, programPath } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function accepts(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.on("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
}

// `rclone serve <protocol>` of dir/files (made when missing) with the login ann/password.
async function serve(dir, protocol, password, extra) {
  const files = join(dir, "files");
  mkdirSync(files, { recursive: true });
  const port = await freePort();
  const log = openSync(join(dir, `${protocol}.log`), "a");
  const server = spawn(
    "/usr/bin/rclone",
    ["serve", protocol, files, "--addr", `127.0.0.1:${port}`, "--dir-cache-time", "0s", ...extra],
    { env: { ...process.env, RCLONE_USER: "ann", RCLONE_PASS: password, RCLONE_CONFIG: "" }, stdio: ["ignore", log, log] },
  );
  closeSync(log);
  for (let i = 0; i < 200 && !(await accepts(port)); i++) await sleep(50);
  return {
    port,
    files,
    stop: () => server.kill("SIGKILL"),
    log: () => readFileSync(join(dir, `${protocol}.log`), "utf8"),
  };
}

export async function startSftpServer(dir, password) {
  const key = join(dir, "host_key");
  execFileSync("/usr/bin/ssh-keygen", ["-q", "-t", "ed25519", "-N", "", "-C", "", "-f", key]);
  return serve(dir, "sftp", password, ["--key", key]);
}

// WebDAV over HTTPS; the program trusts the certificate through RCLONE_CA_CERT=<dir>/cert.pem.
export async function startWebdavServer(dir, password) {
  execFileSync("/usr/bin/openssl", [
    "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"),
  ], { stdio: "ignore" });
  return serve(dir, "webdav", password, ["--cert", join(dir, "cert.pem"), "--key", join(dir, "key.pem")]);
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
