// Servers the network end-to-end tests share, all on 127.0.0.1: `rclone serve sftp` with a host
// key of its own and a password login, `rclone serve webdav` over https, s3rver, a Swift cluster,
// Samba's smbd and vsftpd with TLS.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { closeSync, existsSync, mkdirSync, openSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { endsWithThisProcess, freePort, portAccepts } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// `rclone serve <protocol>` of dir/files (made when missing) on `port` (a free one when null)
// with the login ann/password. Files put on its disk later show at once, unless
// `cachedFolders` (for folders of thousands, which the server would otherwise list again for
// every look-up); then make them before the start.
async function serve(dir, protocol, password, extra, { port = null, cachedFolders = false } = {}) {
  const files = join(dir, "files");
  mkdirSync(files, { recursive: true });
  const used = port ?? (await freePort());
  const log = openSync(join(dir, `${protocol}.log`), "a");
  const server = spawn(
    "/usr/bin/rclone",
    ["serve", protocol, files, "--addr", `127.0.0.1:${used}`, "--dir-cache-time", cachedFolders ? "1h" : "0s", ...extra],
    { env: { ...process.env, RCLONE_USER: "ann", RCLONE_PASS: password, RCLONE_CONFIG: "" }, stdio: ["ignore", log, log] },
  );
  endsWithThisProcess(server);
  closeSync(log);
  for (let i = 0; i < 200 && !(await portAccepts(used)); i++) await sleep(50);
  return {
    port: used,
    files,
    stop: async () => {
      server.kill("SIGKILL");
      for (let i = 0; i < 100 && (await portAccepts(used)); i++) await sleep(50);
    },
    log: () => readFileSync(join(dir, `${protocol}.log`), "utf8"),
  };
}

/**
 * Serves `dir`/files over SFTP for user "ann" with the password, on `port` (a free one when
 * absent), with the host key `dir`/`keyName` (made when missing). With `links`, symbolic links on
 * its disk show as ".rclonelink" files and are never followed.
 */
export async function startSftpServer(dir, password, { port = null, keyName = "host_key", cachedFolders = false, links = false } = {}) {
  const key = join(dir, keyName);
  if (!existsSync(key)) execFileSync("/usr/bin/ssh-keygen", ["-q", "-t", "ed25519", "-N", "", "-C", "", "-f", key]);
  const extra = ["--key", key, ...(links ? ["--links"] : [])];
  return { ...(await serve(dir, "sftp", password, extra, { port, cachedFolders })), key };
}

/**
 * Serves `dir`/files over WebDAV with HTTPS for user "ann" with the password, under a
 * self-signed certificate for 127.0.0.1 (`dir`/cert.pem) that only RCLONE_CA_CERT makes trusted.
 */
export async function startWebdavServer(dir, password) {
  const cert = join(dir, "cert.pem");
  const key = join(dir, "key.pem");
  execFileSync("/usr/bin/openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert], { stdio: "ignore" });
  return serve(dir, "webdav", password, ["--cert", cert, "--key", key]);
}

/**
 * s3rver on 127.0.0.1 (its fixed login S3RVER / S3RVER) with the bucket `bucket` holding the file
 * `object` ("hello"), put there with rclone. `endpoint` is its address; `rclone(args, input)` runs
 * rclone against it as the remote "S", as a user would check the bucket.
 */
export async function startS3Server(dir, bucket, object) {
  const port = await freePort();
  const endpoint = `http://127.0.0.1:${port}`;
  const data = join(dir, "s3");
  mkdirSync(data, { recursive: true });
  const log = openSync(join(dir, "s3.log"), "a");
  const s3rver = new URL("../../ui/node_modules/.bin/s3rver", import.meta.url).pathname;
  const server = spawn(s3rver, ["-d", data, "-a", "127.0.0.1", "-p", String(port), "--configure-bucket", bucket], {
    stdio: ["ignore", log, log],
  });
  endsWithThisProcess(server);
  closeSync(log);
  for (let i = 0; i < 200 && !(await portAccepts(port)); i++) await sleep(50);
  const rclone = (args, input = "") => rcloneOnS3(endpoint, args, input);
  const put = rclone(["rcat", `S:${bucket}/${object}`], "hello");
  if (put.status !== 0) {
    server.kill("SIGKILL");
    throw new Error(`cannot put ${object} into ${bucket}: ${put.stderr}`);
  }
  return { port, endpoint, rclone, stop: () => server.kill("SIGKILL") };
}

function rcloneOnS3(endpoint, args, input) {
  // rclone's S3 client cannot take a CA bundle from AWS_CA_BUNDLE; the program drops it as well.
  const { AWS_CA_BUNDLE: _bundle, ...inherited } = process.env;
  const env = {
    ...inherited, RCLONE_CONFIG: "", RCLONE_CONFIG_S_TYPE: "s3", RCLONE_CONFIG_S_PROVIDER: "Other",
    RCLONE_CONFIG_S_ENV_AUTH: "false", RCLONE_CONFIG_S_ACCESS_KEY_ID: "S3RVER", RCLONE_CONFIG_S_SECRET_ACCESS_KEY: "S3RVER",
    RCLONE_CONFIG_S_REGION: "us-east-1", RCLONE_CONFIG_S_ENDPOINT: endpoint, RCLONE_CONFIG_S_FORCE_PATH_STYLE: "true",
  };
  return spawnSync("/usr/bin/rclone", args, { env, encoding: "utf8", input });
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
  endsWithThisProcess(server);
  closeSync(log);
  for (let i = 0; i < 200 && !(await portAccepts(port)); i++) await sleep(50);
  return { port, stop: () => server.kill("SIGKILL"), log: () => readFileSync(join(dir, "ftp.log"), "utf8") };
}

/**
 * A one-node Swift cluster on 127.0.0.1 (tests/servers/swift_cluster.py: temporary auth v1, the
 * user "test:tester" with the password) with the container `container` holding the file
 * `object` ("hello"). `endpoint` is the proxy's address; `rclone(args, input)` runs rclone
 * against it as the remote "W". Prints how long the start took. Throws, with the server
 * stopped, when it does not come up.
 */
export async function startSwiftServer(dir, password, container, object) {
  const logPath = join(dir, "swift.log");
  const log = openSync(logPath, "a");
  const server = spawn("/usr/bin/python3", [new URL("../servers/swift_cluster.py", import.meta.url).pathname, join(dir, "swift"), "0"], {
    env: { ...process.env, SWIFT_TEST_PASS: password },
    stdio: ["ignore", log, log],
  });
  closeSync(log);
  const stop = () => server.kill("SIGKILL");
  const marker = /Swift listening on 127\.0\.0\.1:(\d+) \(started in [\d.]+ s\)/;
  let found = null;
  for (let i = 0; i < 600 && !found && server.exitCode === null; i++) {
    found = readFileSync(logPath, "utf8").match(marker);
    if (!found) await sleep(50);
  }
  if (!found) {
    stop();
    throw new Error(`the Swift cluster did not start:\n${readFileSync(logPath, "utf8")}`);
  }
  console.log(`server: ${found[0]}; no Keystone: the profile signs in with temporary auth v1 through its identity path`);
  const endpoint = `http://127.0.0.1:${found[1]}`;
  const env = {
    ...process.env, RCLONE_CONFIG: "", RCLONE_CONFIG_W_TYPE: "swift", RCLONE_CONFIG_W_USER: "test:tester",
    RCLONE_CONFIG_W_KEY: password, RCLONE_CONFIG_W_AUTH: `${endpoint}/auth/v1.0`,
  };
  const rclone = (args, input = "") => spawnSync("/usr/bin/rclone", args, { env, encoding: "utf8", input });
  const put = rclone(["rcat", `W:${container}/${object}`], "hello");
  if (put.status !== 0) {
    stop();
    throw new Error(`cannot put ${object} into ${container}: ${put.stderr}`);
  }
  return { endpoint, rclone, stop, log: () => readFileSync(logPath, "utf8") };
}

// A server process in its own group, its output in `logPath`; resolves once `port` accepts.
async function daemon(program, args, logPath, port, name) {
  const begun = Date.now();
  const log = openSync(logPath, "a");
  const server = spawn(program, args, { stdio: ["ignore", log, log], detached: true });
  closeSync(log);
  let ended = false;
  server.on("exit", () => { ended = true; });
  for (let i = 0; i < 300 && !ended && !(await portAccepts(port)); i++) await sleep(50);
  const stop = async () => {
    try { process.kill(-server.pid, "SIGKILL"); } catch {}
    for (let i = 0; i < 100 && (await portAccepts(port)); i++) await sleep(50);
  };
  if (ended || !(await portAccepts(port))) {
    await stop();
    throw new Error(`${name} did not start: ${readFileSync(logPath, "utf8")}`);
  }
  console.log(`${name} on 127.0.0.1:${port} started in ${Date.now() - begun} ms`);
  return stop;
}

/**
 * Samba's smbd serving `dir`/files as the share "Share" to "ann" with the password, from a private
 * configuration in `dir` (state, locks, password database), no NetBIOS, on a free port. Needs root:
 * the client's name is mapped onto the account the test runs as.
 */
export async function startSmbServer(dir, password) {
  const files = join(dir, "files");
  const state = join(dir, "samba");
  const folders = { "private dir": "private", "lock directory": "lock", "state directory": "state",
    "cache directory": "cache", "pid directory": "pid", "ncalrpc dir": "ncalrpc" };
  for (const sub of Object.values(folders)) mkdirSync(join(state, sub), { recursive: true });
  mkdirSync(files, { recursive: true });
  const port = await freePort();
  const conf = join(state, "smb.conf");
  const self = execFileSync("/usr/bin/id", ["-un"], { encoding: "utf8" }).trim();
  writeFileSync(join(state, "users.map"), `${self} = ann\n`);
  writeFileSync(conf, [
    "[global]", "server role = standalone server", "interfaces = 127.0.0.1", "bind interfaces only = yes",
    `smb ports = ${port}`, "disable netbios = yes",
    ...Object.entries(folders).map(([setting, sub]) => `${setting} = ${join(state, sub)}`),
    `passdb backend = tdbsam:${join(state, "private/passdb.tdb")}`, `username map = ${join(state, "users.map")}`,
    "map to guest = never", "load printers = no", "printcap name = /dev/null", "disable spoolss = yes",
    `log file = ${join(state, "smbd.log")}`, "[Share]", `path = ${files}`, "read only = no", "",
  ].join("\n"));
  execFileSync("/usr/bin/smbpasswd", ["-c", conf, "-s", "-a", self], { input: `${password}\n${password}\n`, stdio: ["pipe", "ignore", "pipe"] });
  const stop = await daemon("/usr/sbin/smbd", ["-s", conf, "--foreground", "--no-process-group", "--debug-stdout", "-d", "1"],
    join(state, "smbd.out"), port, "smbd");
  return { port, files, share: "Share", stop };
}

/**
 * vsftpd with TLS (`implicit`: from the first byte; else after AUTH TLS) serving `dir`/files to
 * "ann" with the password, from a private configuration: a throwaway certificate `dir`/cert.pem
 * that SSL_CERT_FILE makes trusted for rclone, the login in a password file of its own (vsftpd
 * asks PAM, so it runs in a mount namespace where its PAM service file is the test's). Needs root.
 */
export async function startFtpsServer(dir, password, implicit) {
  const files = join(dir, "files");
  const state = join(dir, "vsftpd");
  mkdirSync(join(state, "empty"), { recursive: true });
  mkdirSync(files, { recursive: true });
  const cert = join(dir, "cert.pem");
  const key = join(dir, "key.pem");
  execFileSync("/usr/bin/openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert], { stdio: "ignore" });
  const hash = execFileSync("/usr/bin/openssl", ["passwd", "-6", "-stdin"], { input: `${password}\n`, encoding: "utf8" }).trim();
  writeFileSync(join(state, "logins"), `ann:${hash}\n`);
  writeFileSync(join(state, "pam"), `auth required pam_pwdfile.so pwdfile=${join(state, "logins")}\naccount required pam_permit.so\nsession required pam_permit.so\n`);
  const port = await freePort();
  const passive = await freePort();
  const conf = join(state, "vsftpd.conf");
  writeFileSync(conf, [
    "listen=YES", "listen_address=127.0.0.1", `listen_port=${port}`, "background=NO", "anonymous_enable=NO", "local_enable=YES",
    "write_enable=YES", "guest_enable=YES", "guest_username=root", "virtual_use_local_privs=YES", `local_root=${files}`,
    "chroot_local_user=YES", "allow_writeable_chroot=YES", "pam_service_name=vsftpd", `secure_chroot_dir=${join(state, "empty")}`,
    "seccomp_sandbox=NO", "pasv_enable=YES", "pasv_address=127.0.0.1", `pasv_min_port=${passive}`, `pasv_max_port=${passive + 20}`,
    "ssl_enable=YES", `implicit_ssl=${implicit ? "YES" : "NO"}`, "force_local_logins_ssl=YES", "force_local_data_ssl=YES",
    "ssl_request_cert=NO", `rsa_cert_file=${cert}`, `rsa_private_key_file=${key}`, "",
  ].join("\n"));
  const stop = await daemon("/usr/bin/unshare", ["--mount", "--propagation", "private", "/bin/sh", "-c",
    'mount --bind "$1" /etc/pam.d/vsftpd && exec /usr/sbin/vsftpd "$2"', "sh", join(state, "pam"), conf],
  join(state, "vsftpd.out"), port, implicit ? "vsftpd (implicit TLS)" : "vsftpd (explicit TLS)");
  return { port, files, cert, stop };
}
