// A folder shown in the left pane while another process writes 100,000 empty files into it
// (1,000 every 100 ms), measured in one run until the pane shows them all:
//   stall    the longest answer to a probe that asks the page for the pane's count every 100 ms,
//            over the whole run and over the probes that overlap no reload of the pane;
//   spacing  for each reload after the first, the pause before it against the length of the
//            reload before (the page reloads a changing folder no more often than that took).
// Clocks: the page's reloads and the probes are both read in milliseconds since the epoch.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { showFolders, startProgram, waitForPanes } from "../../tests/e2e/harness.mjs";

const FILES = 100_000;
const BATCH = 1_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The writer runs in a process of its own, so that its file work never delays the probe.
const writerScript = `
const { closeSync, openSync } = require("node:fs");
const [folder, files, batch] = [process.argv[1], Number(process.argv[2]), Number(process.argv[3])];
let next = 0;
const timer = setInterval(() => {
  for (const end = Math.min(files, next + batch); next < end; next++) closeSync(openSync(folder + "/file " + next, "wx"));
  if (next >= files) clearInterval(timer);
}, 100);
`;

function startWriter(folder) {
  const child = spawn(process.execPath, ["-e", writerScript, folder, String(FILES), String(BATCH)], { stdio: ["ignore", "ignore", "inherit"] });
  const done = new Promise((resolve, reject) => {
    child.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`the writer ended with ${code}`))));
    child.on("error", reject);
  });
  return { child, done };
}

// Runs in the page: notes each reload of the left pane (loading on, then off) with epoch times.
const recordReloads = () => {
  const clock = () => performance.timeOrigin + performance.now();
  const pane = () => window.__TANDEMIX_STORE__.appStore.left;
  window.__reloads = [];
  let loading = pane().loading;
  window.__reloadRecorder = setInterval(() => {
    const now = pane().loading;
    if (now && !loading) window.__reloads.push({ start: clock(), end: null, entries: 0 });
    if (!now && loading && window.__reloads.length > 0) Object.assign(window.__reloads.at(-1), { end: clock(), entries: pane().entries.length });
    loading = now;
  }, 5);
};

const report = [];
function line(label, value, shown, target, ok) {
  report.push(ok);
  const verdict = ok === null ? "" : ok ? "  met" : "  missed";
  console.log(`filling-folder: ${label.padEnd(44)} ${shown(value).padStart(9)}  target ${target}${verdict}`);
}
const ms = (v) => `${Math.round(v)} ms`;
const times = (v) => `${v.toFixed(2)}×`;

const home = mkdtempSync(join(process.env.TMPDIR || "/var/tmp", "tx-bench-filling-folder-"));
let program;
let writer;
try {
  mkdirSync(join(home, ".local", "share"), { recursive: true });
  const folder = join(home, "incoming");
  mkdirSync(folder);
  program = await startProgram({ home });
  const { session } = program;
  await waitForPanes(session, 60000);
  await showFolders(session, folder, home);
  await session.execute(recordReloads);

  writer = startWriter(folder);
  let written = false;
  writer.done.then(() => (written = true));
  const probes = [];
  const until = Date.now() + 300_000;
  for (;;) {
    const asked = Date.now();
    const shown = await session.execute(() => window.__TANDEMIX_STORE__.appStore.left.entries.length);
    const answered = Date.now();
    probes.push({ asked, answered });
    if (written && shown === FILES) break;
    if (answered > until) throw new Error(`the pane shows ${shown} of ${FILES} files after 5 minutes`);
    await sleep(Math.max(0, 100 - (answered - asked)));
  }
  await writer.done;
  const reloads = await session.execute(() => {
    clearInterval(window.__reloadRecorder);
    return window.__reloads;
  });
  const finished = reloads.filter((r) => r.end !== null);
  if (finished.length === 0) throw new Error("the pane never reloaded");

  const longest = Math.max(...probes.map((p) => p.answered - p.asked));
  const overlaps = (p) => reloads.some((r) => p.asked < (r.end ?? Infinity) && p.answered > r.start);
  const between = probes.filter((p) => !overlaps(p));
  const longestBetween = between.length > 0 ? Math.max(...between.map((p) => p.answered - p.asked)) : 0;
  // The pause before each reload against the length of the one before; 10 ms for the recorder's
  // 5 ms steps at both ends.
  let tightest = Infinity;
  for (let i = 1; i < finished.length; i++) {
    const before = finished[i - 1].end - finished[i - 1].start;
    const pause = finished[i].start - finished[i - 1].end;
    tightest = Math.min(tightest, (pause + 10) / Math.max(before, 1));
  }
  const lengths = finished.map((r) => r.end - r.start);

  console.log(
    `filling-folder: ${FILES} files written, ${BATCH} every 100 ms; ${finished.length} reloads, ` +
      `the longest ${Math.round(Math.max(...lengths))} ms (of ${finished.at(-1).entries} entries); ${probes.length} probes, ${between.length} between reloads`,
  );
  line("page's longest stall", longest, ms, "<= 500 ms", longest <= 500);
  line("page's longest stall between reloads", longestBetween, ms, "<= 200 ms", longestBetween <= 200);
  if (finished.length > 1) line("pause before a reload / the reload before", tightest, times, ">= 1x", tightest >= 1);
  process.exitCode = report.every((ok) => ok !== false) ? 0 : 1;
} catch (error) {
  console.error(`filling-folder: the benchmark failed: ${error?.message ?? error}`);
  process.exitCode = 2;
} finally {
  writer?.child.kill();
  if (program) await program.stop({ keepHome: true }).catch(() => {});
  rmSync(home, { recursive: true, force: true });
}
