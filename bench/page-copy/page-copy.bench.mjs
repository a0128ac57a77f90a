// F5 of a folder of 100,000 small files in the real program, measured in one run:
//   copy      from the key press to the end of the job (the job bar gone, every file there),
//             against the median `cp -a` of the same folder;
//   stall     the longest answer to a probe that asks the page for a value every 100 ms while
//             the copy runs;
//   cancel    Cancel clicked 1 s after the key press: from the click to the job's end, and the
//             files on disk then and a second later (the same count: the copy stopped).
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startProgram, showFolders, waitFor, waitForPanes } from "../../tests/e2e/harness.mjs";
import { keys } from "../../tests/e2e/xkeys.mjs";

const FILES = 100_000;
const CP_RUNS = 3;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Small files of 1 to 4 KiB, as a source tree or a mail folder holds them.
function makeFolder(path) {
  mkdirSync(path, { recursive: true });
  for (let i = 0; i < FILES; i++) writeFileSync(join(path, `file ${i}.txt`), "x".repeat(1024 + (i % 4) * 1024));
}

function run(program, args) {
  const r = spawnSync(program, args, { stdio: ["ignore", "ignore", "inherit"] });
  if (r.status !== 0) throw new Error(`${program} failed with ${r.status}`);
}

// Flushes the last round's writes, so that each copy starts from the same state.
const settle = () => run("sync", []);

function timeCp(src, dst) {
  settle();
  const start = process.hrtime.bigint();
  run("cp", ["-a", src, dst]);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  rmSync(dst, { recursive: true, force: true });
  return ms;
}

// Asks the page for the job's count every 100 ms until `done` says stop; answers the longest
// time one question took and the last answer.
async function probe(session, done) {
  let longest = 0;
  let answer;
  for (;;) {
    const asked = performance.now();
    answer = await session.execute(() => {
      const job = window.__TANDEMIX_STORE__.appStore.job;
      return job ? { filesDone: job.filesDone } : null;
    });
    longest = Math.max(longest, performance.now() - asked);
    if (done(answer)) return { longest, answer };
    await sleep(Math.max(0, 100 - (performance.now() - asked)));
  }
}

const report = [];
function line(label, value, unit, target, ok) {
  report.push(ok);
  const shown = unit === "×" ? `${value.toFixed(2)}×` : `${Math.round(value)} ${unit}`;
  const verdict = ok === null ? "" : ok ? "  met" : "  missed";
  console.log(`page-copy: ${label.padEnd(34)} ${shown.padStart(9)}  target ${target}${verdict}`);
}

const home = mkdtempSync(join(process.env.TMPDIR || "/var/tmp", "tx-bench-page-copy-"));
let program;
try {
  mkdirSync(join(home, ".local", "share"), { recursive: true });
  const left = join(home, "left");
  const right = join(home, "right");
  makeFolder(join(left, "many"));
  mkdirSync(right);
  const cpTimes = [];
  for (let i = 0; i <= CP_RUNS; i++) {
    const ms = timeCp(join(left, "many"), join(home, "cp-copy"));
    if (i > 0) cpTimes.push(ms); // the first round warms the cache
  }
  const cp = median(cpTimes);

  program = await startProgram({ home });
  const { session } = program;
  await waitForPanes(session, 60000);
  await showFolders(session, left, right, "many");

  // The whole copy.
  settle();
  let start = performance.now();
  keys("F5");
  await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.job !== null, 60000);
  const copy = await probe(session, (answer) => answer === null);
  const total = performance.now() - start;
  const copied = readdirSync(join(right, "many")).length;
  if (copied !== FILES) throw new Error(`${copied} of ${FILES} files copied`);

  // Cancel at 1 s, into a fresh target.
  rmSync(join(right, "many"), { recursive: true, force: true });
  await showFolders(session, left, right, "many");
  settle();
  start = performance.now();
  keys("F5");
  await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.job !== null, 60000);
  await sleep(Math.max(0, 1000 - (performance.now() - start)));
  const clicked = performance.now();
  await session.executeAsync(async () => {
    [...document.querySelectorAll(".jobbar button")].pop().click();
    while (window.__TANDEMIX_STORE__.appStore.job !== null) await new Promise((r) => setTimeout(r, 5));
  });
  const stopped = performance.now() - clicked;
  const atStop = readdirSync(join(right, "many")).length;
  await sleep(1000);
  const later = readdirSync(join(right, "many")).length;

  console.log(`page-copy: ${FILES} files of 1-4 KiB; cp -a of them ${Math.round(cp)} ms (median of ${CP_RUNS})`);
  line("F5 copy of 100,000 files", total, "ms", `<= 1.3 x cp -a = ${Math.round(1.3 * cp)} ms`, total <= 1.3 * cp);
  line("copy against cp -a", total / cp, "×", "<= 1.3x", total / cp <= 1.3);
  line("page's longest stall during copy", copy.longest, "ms", "<= 200 ms", copy.longest <= 200);
  line("Cancel at 1 s: click to job end", stopped, "ms", "<= 250 ms", stopped <= 250);
  line("files on disk at the end", atStop, "files", `of ${FILES}, < all`, atStop < FILES);
  line("files a second later", later, "files", `= ${atStop} (stopped)`, later === atStop);
  process.exitCode = report.every((ok) => ok !== false) ? 0 : 1;
} catch (error) {
  console.error(`page-copy: the benchmark failed: ${error?.message ?? error}`);
  process.exitCode = 2;
} finally {
  if (program) await program.stop({ keepHome: true }).catch(() => {});
  rmSync(home, { recursive: true, force: true });
}
