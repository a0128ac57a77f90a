// The file panes of the real program on a folder of 100,000 files (icons on: every drawn row asks
// for its icon). Measured in one run, beside the same folder's `LC_ALL=C ls -lA`:
//   opening   double click on the folder's row to the frame that shows its rows;
//   page      the listing's arrival on the page (the mark "tandemix:listing-arrived") to that frame;
//   re-sort   a click on the Name column (sorted by time before, or by name the other way) to the
//             frame that shows the new order;
//   start     the program's process start to the frame that first shows both panes' rows (the
//             page's mark "tandemix:start-painted"), the home folder in both; after a first start
//             that fills the caches a user's start finds;
//   scrolling 200 one-screen steps, 20 random jumps and a jump to the end, each from the offset
//             change to the frame that shows the new rows; p95 against the same on 1,000 entries.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { programPids, startProgram, waitFor } from "../../tests/e2e/harness.mjs";

const LARGE = 100_000;
const SMALL = 1_000;
const RUNS = 5;
const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function percentile(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// Names as a file manager meets them: mixed case, numbers, a few extensions.
function makeFolder(path, count) {
  mkdirSync(path);
  const words = ["report", "Photo", "invoice", "Notes", "draft", "Übersicht", "backup", "IMG_", "scan", "Readme"];
  const exts = [".txt", ".jpg", ".pdf", ".md", ".zip", ".png", ""];
  for (let i = 0; i < count; i++) {
    const name = `${words[i % words.length]} ${i}${exts[i % exts.length]}`;
    writeFileSync(join(path, name), "");
    const time = 1_600_000_000 + i; // distinct times: the time order differs from the name order
    utimesSync(join(path, name), time, time);
  }
}

function timeLs(path) {
  const times = [];
  for (let i = 0; i <= RUNS; i++) {
    const start = process.hrtime.bigint();
    const r = spawnSync("ls", ["-lA", path], { env: { ...process.env, LC_ALL: "C" }, stdio: ["ignore", "ignore", "inherit"] });
    if (r.status !== 0) throw new Error(`ls failed with ${r.status}`);
    if (i > 0) times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

// When the process `pid` started, in ms since the epoch (to a clock tick): its start in ticks since
// boot, set against the time since boot now.
function processStartTime(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const now = Date.now();
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return now - (uptime - startTicks / clockTicks) * 1000;
}

// Starts the program on `home` and answers the time from its process start to the frame that
// first shows both panes' rows, and the page's part of it (from the page's navigation start), in ms.
async function startToPainted(home) {
  const started = await startProgram({ home });
  try {
    const pids = programPids(home);
    if (pids.length !== 1) throw new Error(`${pids.length} program processes instead of one`);
    const processStart = processStartTime(pids[0]);
    const mark = "tandemix:start-painted";
    await waitFor(started.session, (name) => performance.getEntriesByName(name).length > 0, 60000, mark);
    const [origin, page] = await started.session.execute(
      (name) => [performance.timeOrigin, performance.getEntriesByName(name)[0].startTime],
      mark,
    );
    return { total: origin + page - processStart, page };
  } finally {
    await started.stop({ keepHome: true });
  }
}

// Runs in the page: double click on the row `name` of the left pane, then waits for the frame
// that shows the folder's rows. Answers the whole time and the page's share, in ms.
const openInPage = async (name) => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const pane = document.querySelector(".pane[data-pane='left']");
  const nameOf = (row) => row.querySelector(".name").lastChild.textContent;
  const row = [...pane.querySelectorAll(".row")].find((r) => nameOf(r) === name);
  const start = performance.now();
  row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, cancelable: true }));
  while (!(pane.querySelector(".tab.active").title.endsWith("/" + name) && pane.querySelector(".row"))) await frame();
  await new Promise((r) => setTimeout(r, 0)); // after the rendering of that frame
  const end = performance.now();
  const arrived = performance.getEntriesByName("tandemix:listing-arrived").at(-1).startTime;
  return { total: end - start, page: end - arrived };
};

// Runs in the page: a click on the column `key`, to the end of the frame showing the new first row.
const resortInPage = async (key) => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const pane = document.querySelector(".pane[data-pane='left']");
  const first = () => pane.querySelector(".row .name").lastChild.textContent;
  const before = first();
  const start = performance.now();
  pane.querySelector(`.col-header [data-sort='${key}']`).click();
  while (first() === before) await frame();
  await new Promise((r) => setTimeout(r, 0)); // after the rendering of that frame
  return performance.now() - start;
};

// Runs in the page: each offset in turn, from setting it to the end of the frame whose rows
// reach the bottom of the view (a task queued in that frame's callback runs after its rendering).
const scrollInPage = async (steps, jumps, seed, count) => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const rendered = () => new Promise((r) => setTimeout(r, 0));
  const area = document.querySelector(".pane[data-pane='left'] .table-scroll");
  const max = area.scrollHeight - area.clientHeight;
  const screen = area.clientHeight;
  let s = seed;
  const random = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const offsets = [];
  for (let i = 1; i <= steps; i++) offsets.push((i * screen) % max);
  for (let i = 0; i < jumps; i++) offsets.push(Math.floor(random() * max));
  offsets.push(max);
  const bottomRow = () => area.querySelector(`.row[data-index='${Math.min(count - 1, Math.floor((area.scrollTop + screen) / 22) - 2)}']`);
  const times = [];
  for (const offset of offsets) {
    await frame();
    await rendered();
    const start = performance.now();
    area.scrollTop = offset;
    do await frame();
    while (!bottomRow());
    await rendered();
    times.push(performance.now() - start);
  }
  area.scrollTop = 0;
  return times;
};

async function back(session) {
  await session.executeAsync(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    const pane = document.querySelector(".pane[data-pane='left']");
    const before = pane.querySelector(".tab.active").title;
    pane.querySelector(".path-back").click();
    while (pane.querySelector(".tab.active").title === before) await frame();
  });
}

const report = [];
// One figure per line, named for `scripts/bench`: the value, its target, and "met" or "missed".
function line(label, value, unit, target, ok) {
  report.push(ok);
  const shown = unit === "×" ? `${value.toFixed(2)}×` : `${Math.round(value)} ${unit}`;
  const verdict = ok === null ? "" : ok ? "  met" : "  missed";
  console.log(`panes: ${label.padEnd(34)} ${shown.padStart(8)}  target ${target}${verdict}`);
}

// The program's home for the run, holding the two folders; removed afterwards, also on failure.
const home = mkdtempSync(join(process.env.TMPDIR || "/var/tmp", "tx-bench-panes-"));
let program;
try {
  mkdirSync(join(home, ".local", "share"), { recursive: true });
  makeFolder(join(home, "large"), LARGE);
  makeFolder(join(home, "small"), SMALL);
  const ls = timeLs(join(home, "large"));

  const starts = [];
  for (let i = 0; i <= RUNS; i++) {
    const time = await startToPainted(home);
    if (i > 0) starts.push(time);
  }

  program = await startProgram({ home });
  const { session } = program;
  await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .row").length >= 2, 60000);
  const opens = [];
  for (let i = 0; i < RUNS; i++) {
    opens.push(await session.executeAsync(openInPage, "large"));
    await back(session);
  }
  const open = median(opens.map((o) => o.total));
  const page = median(opens.map((o) => o.page));

  await session.executeAsync(openInPage, "large");
  // By name from another order, then reversed.
  const fromTime = [];
  const reversed = [];
  for (let i = 0; i < RUNS; i++) {
    await session.executeAsync(resortInPage, "mtime");
    fromTime.push(await session.executeAsync(resortInPage, "name"));
    reversed.push(await session.executeAsync(resortInPage, "name"));
  }
  const largeScroll = await session.executeAsync(scrollInPage, 200, 20, 7, LARGE);
  await back(session);
  await session.executeAsync(openInPage, "small");
  const smallScroll = await session.executeAsync(scrollInPage, 200, 20, 7, SMALL);

  const p95Large = percentile(largeScroll, 95);
  const p95Small = percentile(smallScroll, 95);
  console.log(`panes: ${LARGE} entries opened, ${RUNS} runs each; LC_ALL=C ls -lA of them ${Math.round(ls)} ms`);
  const start = median(starts.map((s) => s.total));
  console.log(`panes: starts to painted rows ${starts.map((s) => Math.round(s.total)).join(", ")} ms; the page's part ${starts.map((s) => Math.round(s.page)).join(", ")} ms`);
  line("start to painted rows", start, "ms", "<= 1000 ms", start <= 1000);
  line("open 100,000 entries", open, "ms", `<= ls -lA = ${Math.round(ls)} ms`, open <= ls);
  line("page's share of the opening", page, "ms", "<= 500 ms", page <= 500);
  line("re-sort by name (from time order)", median(fromTime), "ms", "<= 300 ms", median(fromTime) <= 300);
  line("re-sort by name (reversed)", median(reversed), "ms", "<= 300 ms", median(reversed) <= 300);
  line("scroll p95, 100,000 entries", p95Large, "ms", "<= 33 ms", p95Large <= 33);
  line("scroll p95, 1,000 entries", p95Small, "ms", "(reference)", null);
  line("scroll p95, 100,000 / 1,000", p95Large / p95Small, "×", "<= 1.25x", p95Large / p95Small <= 1.25);
  console.log(`panes: scrolling medians ${median(largeScroll).toFixed(1)} ms (100,000), ${median(smallScroll).toFixed(1)} ms (1,000); ${largeScroll.length} offsets each`);
  process.exitCode = report.every((ok) => ok !== false) ? 0 : 1;
} catch (error) {
  console.error(`panes: the benchmark failed: ${error?.message ?? error}`);
  process.exitCode = 2;
} finally {
  if (program) await program.stop({ keepHome: true }).catch(() => {});
  rmSync(home, { recursive: true, force: true });
}
