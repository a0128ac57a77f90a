// Folder listings through the real program, in one run:
//   speed   `list_dir` from the page's call to the parsed array in the page, against one pass of
//           readdir and a statx per entry (build/bench/bench_readdir_floor) over the same folder;
//           after a warm-up, five rounds whose first side alternates; ratio of the medians;
//   memory  the native process's resident size before and after ten 100,000-entry listings made
//           one after the other, and its peak while 50 of them are asked for at once.
import { spawnSync } from "node:child_process";
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { programPids, startProgram, waitForPanes } from "../../tests/e2e/harness.mjs";

const here = new URL(".", import.meta.url).pathname;
const build = process.env.TANDEMIX_BUILD_DIR ?? join(here, "..", "..", "build");
const ROUNDS = 5;

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function makeFolder(path, count) {
  mkdirSync(path);
  const words = ["report", "Photo", "invoice", "Notes", "draft", "backup", "IMG_", "scan", "Readme"];
  const exts = [".txt", ".jpg", ".pdf", ".md", ".zip", ".png", ""];
  for (let i = 0; i < count; i++) closeSync(openSync(join(path, `${words[i % words.length]} ${i}${exts[i % exts.length]}`), "wx"));
}

// Seconds of one floor pass, as the tool measured it (its start-up not counted).
function floor(path) {
  const r = spawnSync(join(build, "bench", "bench_readdir_floor"), [path], { encoding: "utf8" });
  const m = /readdir_floor: ([\d.]+) s, (\d+) entries/.exec(r.stdout);
  if (r.status !== 0 || !m) throw new Error(`bench_readdir_floor failed: ${r.stderr}`);
  return { secs: Number(m[1]), entries: Number(m[2]) };
}

// Runs in the page: `count` listings of `path` at once; answers the ms until all are parsed and
// the entries of the first.
const listInPage = async (path, count) => {
  const start = performance.now();
  const answers = await Promise.all(
    Array.from({ length: count }, () => window.__TANDEMIX__.invoke("list_dir", { path, showHidden: true })),
  );
  const ms = performance.now() - start;
  if (!answers.every((a) => Array.isArray(a.entries))) throw new Error("an answer without entries");
  return { ms, entries: answers[0].entries.length };
};

function residentKib(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) : 0;
}

const settle = (ms) => new Promise((r) => setTimeout(r, ms));

const report = [];
function line(label, value, shown, target, ok) {
  report.push(ok);
  const verdict = ok === null ? "" : ok ? "  met" : "  missed";
  console.log(`listings: ${label.padEnd(40)} ${shown(value).padStart(9)}  target ${target}${verdict}`);
}
const times = (v) => `${v.toFixed(2)}×`;
const mib = (v) => `${Math.round(v / 1024)} MiB`;

const home = mkdtempSync(join(process.env.TMPDIR || "/var/tmp", "tx-bench-listings-"));
let program;
try {
  mkdirSync(join(home, ".local", "share"), { recursive: true });
  const folders = [
    ["100,000", join(home, "large"), 100_000],
    ["1,000,000", join(home, "huge"), 1_000_000],
  ];
  for (const [, path, count] of folders) makeFolder(path, count);

  program = await startProgram({ home });
  const { session } = program;
  await waitForPanes(session, 60000);
  const [pid] = programPids(home);
  if (!pid) throw new Error("the program's process was not found");

  const large = folders[0][1];
  // First, before the million-entry listings have grown the process.
  await settle(2000);
  const before = residentKib(pid);
  for (let i = 0; i < 10; i++) await session.executeAsync(listInPage, large, 1);
  await settle(2000);
  const afterTen = residentKib(pid);
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, residentKib(pid))), 20);
  const parallel = await session.executeAsync(listInPage, large, 50);
  clearInterval(sampler);
  peak = Math.max(peak, residentKib(pid));
  await settle(2000);
  const afterFifty = residentKib(pid);
  console.log(`listings: resident ${mib(before)} before, ${mib(afterTen)} after ten listings, ${mib(afterFifty)} after the 50 at once (answered in ${(parallel.ms / 1000).toFixed(1)} s)`);
  line("resident after ten listings / before", afterTen / before, times, "<= 1.2x", afterTen / before <= 1.2);
  line("peak resident during 50 at once", peak, mib, "<= 1024 MiB", peak <= 1024 * 1024);
  line("resident after the 50 / before", afterFifty / before, times, "(shown)", null);
  for (const [label, path, count] of folders) {
    await session.executeAsync(listInPage, path, 1);
    floor(path);
    const ours = [];
    const floors = [];
    for (let round = 0; round < ROUNDS; round++) {
      const page = async () => {
        const r = await session.executeAsync(listInPage, path, 1);
        if (r.entries !== count) throw new Error(`${r.entries} entries listed, ${count} made`);
        ours.push(r.ms / 1000);
      };
      const own = () => floors.push(floor(path).secs);
      if (round % 2 === 0) {
        own();
        await page();
      } else {
        await page();
        own();
      }
    }
    console.log(`listings: ${label} entries: through the page ${median(ours).toFixed(3)} s, floor ${median(floors).toFixed(3)} s (medians of ${ROUNDS})`);
    line(`list_dir through the page, ${label}`, median(ours) / median(floors), times, "<= 2x the floor", median(ours) / median(floors) <= 2);
  }

  process.exitCode = report.every((ok) => ok !== false) ? 0 : 1;
} catch (error) {
  console.error(`listings: the benchmark failed: ${error?.message ?? error}`);
  process.exitCode = 2;
} finally {
  if (program) await program.stop({ keepHome: true }).catch(() => {});
  rmSync(home, { recursive: true, force: true });
}
