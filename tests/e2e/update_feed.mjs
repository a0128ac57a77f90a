// The update feed of the test variant of the program (build/update-test/feed.json): a server on
// 127.0.0.1 that serves the manifest and a package signed with the build's throwaway key, can
// send the package slowly or with one byte flipped, and logs each request with its time.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const root = resolve(new URL("../..", import.meta.url).pathname);
const build = process.env.TANDEMIX_BUILD_DIR ?? join(root, "build");
/** Port, key files and the variant's path, as the build wrote them. */
export const feedSettings = JSON.parse(readFileSync(join(build, "update-test", "feed.json"), "utf8"));

/** Signs `bytes` with the build's throwaway key; answers the signature file's text. */
export function sign(bytes) {
  const dir = mkdtempSync(join(tmpdir(), "tandemix-sign-"));
  try {
    writeFileSync(join(dir, "package"), bytes);
    execFileSync("minisign", ["-S", "-s", feedSettings.secretKey, "-m", join(dir, "package"), "-x", join(dir, "package.minisig"),
      "-t", "tandemix update"], { stdio: ["ignore", "ignore", "pipe"] });
    return readFileSync(join(dir, "package.minisig"), "utf8");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * Starts the feed. set({ version, package, chunk, pauseMs, flip }) changes what it serves:
 * the manifest offers `version` with `package` (signed as it is); `chunk` and `pauseMs` send the
 * package in pieces with a pause between; `flip` sends it with one byte changed. `requests`
 * holds { path, at } for every request, `at` in milliseconds since the epoch.
 */
export async function startFeed() {
  const state = { version: "0.5.19", package: Buffer.from("#!/bin/sh\n"), signature: "", chunk: 0, pauseMs: 0, flip: false };
  const requests = [];
  const sockets = new Set();
  const server = createServer((req, res) => {
    requests.push({ path: req.url, at: Date.now() });
    if (req.url === "/latest.json") {
      const manifest = {
        version: state.version,
        notes: "A test update",
        pub_date: "2026-06-01T12:00:00Z",
        platforms: { "linux-x86_64": { url: `http://127.0.0.1:${feedSettings.port}/package`, signature: state.signature } },
      };
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(manifest));
      return;
    }
    if (req.url !== "/package") {
      res.writeHead(404);
      res.end("not found");
      return;
    }
    const body = Buffer.from(state.package);
    if (state.flip) body[Math.floor(body.length / 2)] ^= 0x01;
    res.writeHead(200, { "content-type": "application/octet-stream", "content-length": body.length });
    if (!state.chunk) {
      res.end(body);
      return;
    }
    let at = 0;
    const next = () => {
      if (res.destroyed) return;
      const piece = body.subarray(at, at + state.chunk);
      at += piece.length;
      if (at >= body.length) res.end(piece);
      else res.write(piece, () => setTimeout(next, state.pauseMs));
    };
    next();
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolveListen, reject) => {
    server.once("error", (error) =>
      reject(new Error(`the update feed cannot listen on 127.0.0.1:${feedSettings.port}: ${error.message}`)),
    );
    server.listen(feedSettings.port, "127.0.0.1", resolveListen);
  });
  return {
    requests,
    set(changes) {
      Object.assign(state, changes);
      if (changes.package !== undefined) state.signature = sign(state.package);
    },
    stop: () =>
      new Promise((resolveClose) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolveClose());
      }),
  };
}
