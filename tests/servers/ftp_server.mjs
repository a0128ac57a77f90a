// A plain FTP server on 127.0.0.1 for tests (rclone has no `serve ftp`): one login whose folder
// lies below the server's root, as on a real server where the login lands in the user's home.
// Usage: node ftp_server.mjs PORT ROOT LOGIN_FOLDER (relative to ROOT, e.g. home/ann)
// The login name and password come from FTP_TEST_USER and FTP_TEST_PASS, never the command line.
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { join } from "node:path";

const ui = join(fileURLToPath(new URL("../..", import.meta.url)), "ui", "package.json");
const { FtpSrv } = createRequire(ui)("ftp-srv");

const [port, root, loginFolder] = process.argv.slice(2);
const user = process.env.FTP_TEST_USER;
const pass = process.env.FTP_TEST_PASS;
const quiet = { trace() {}, debug() {}, info() {}, warn() {}, error() {}, child() { return quiet; } };
const server = new FtpSrv({
  url: `ftp://127.0.0.1:${port}`,
  pasv_url: "127.0.0.1",
  anonymous: false,
  greeting: "tandemix test server",
  log: quiet,
});
server.on("login", ({ username, password }, resolve, reject) => {
  if (username === user && password === pass) resolve({ root, cwd: `/${loginFolder}` });
  else reject(new Error("Invalid username or password"));
});
server.on("client-error", () => {});
await server.listen();
console.log(`listening on ${port}`);
