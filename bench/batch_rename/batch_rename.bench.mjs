// The batch rename of the real program, measured beside standard tools in one run:
//   chain    5,000 files "f 1" … "f 5000" renamed to "f 2" … "f 5001" (each new name but the last
//            is another selected file's, so everything goes through temporary names): from the
//            click on Rename to the closed dialog, against a bash loop of `mv -n` to temporary
//            names and on to the new ones over a copy of the same folder, and shown beside a loop
//            of bare rename calls doing the same over another copy (no target: the program makes
//            one call per rename, so this is the floor, not a peer);
//   preview  with 10,000 files selected, each keystroke in the replacement field (an input event
//            that changes every new name) to the end of the frame that shows the new preview.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startProgram, waitFor } from "../../tests/e2e/harness.mjs";

const CHAIN = 5_000;
const MANY = 10_000;
const KEYSTROKES = 40;
const CTRL = "\uE009";

function percentile(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function makeFolder(path, names) {
  mkdirSync(path);
  for (const name of names) writeFileSync(join(path, name), "");
}

const chainNames = Array.from({ length: CHAIN }, (_, i) => `f ${i + 1}`);

// The same chain in the shell: each file to a temporary name, then each on to its new name.
function timeShellChain(path) {
  const script = `cd "$1" || exit 2
for i in $(seq 1 ${CHAIN}); do mv -n "f $i" ".tmp_$i" || exit 1; done
for i in $(seq 1 ${CHAIN}); do mv -n ".tmp_$i" "f $((i + 1))" || exit 1; done`;
  const start = process.hrtime.bigint();
  const run = spawnSync("bash", ["-c", script, "bash", path], { stdio: ["ignore", "ignore", "inherit"] });
  if (run.status !== 0) throw new Error(`the shell loop failed with ${run.status}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The same chain as a loop of rename calls in this process, with no shell and no program start
// per file.
function timeRenameCalls(path) {
  const start = process.hrtime.bigint();
  for (let i = 1; i <= CHAIN; i++) renameSync(join(path, `f ${i}`), join(path, `.tmp_${i}`));
  for (let i = 1; i <= CHAIN; i++) renameSync(join(path, `.tmp_${i}`), join(path, `f ${i + 1}`));
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Runs in the page: shows `folder` in the left pane and selects every entry.
const selectAllIn = async (folder) => {
  const store = window.__TANDEMIX_STORE__;
  await store.navigateTo("left", folder);
  store.setActivePane("left");
  store.setAppStore("left", "selected", new Set(store.appStore.left.entries.map((e) => e.path)));
  return store.appStore.left.entries.length;
};

// Runs in the page: a click on Rename, to the frame after the dialog has closed.
const renameInPage = async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const start = performance.now();
  document.querySelector(".rn-buttons .primary").click();
  while (document.querySelector(".modal-rename2")) await frame();
  const failure = document.querySelector(".rename-error")?.textContent ?? null;
  return { ms: performance.now() - start, failure };
};

// Runs in the page: `count` keystrokes into the replacement field of the first operation, each from
// the input event to the end of the frame that shows the preview it gives.
const typeInPage = async (count) => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const rendered = () => new Promise((r) => setTimeout(r, 0));
  const field = document.querySelectorAll(".rn-op input[type='text']")[1];
  const firstNew = () => document.querySelector(".rn-pv-row .rn-pv-new").textContent;
  const times = [];
  for (let i = 0; i < count; i++) {
    await frame();
    await rendered();
    const before = firstNew();
    const start = performance.now();
    field.value += String.fromCharCode(97 + (i % 26));
    field.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText" }));
    do await frame();
    while (firstNew() === before);
    await rendered();
    times.push(performance.now() - start);
  }
  return times;
};

const report = [];
// One figure per line, named for `scripts/bench`: the value, its target, and "met" or "missed".
function line(label, value, unit, target, ok) {
  report.push(ok);
  const shown = unit === "×" ? `${value.toFixed(2)}×` : `${Math.round(value)} ${unit}`;
  const verdict = ok === null ? "" : ok ? "  met" : "  missed";
  console.log(`batch_rename: ${label.padEnd(34)} ${shown.padStart(9)}  target ${target}${verdict}`);
}

const settings = (ops) => JSON.stringify({ last: { ops } });
const renumber = [
  { kind: "replace", scope: "base", find: " \\d+$", replace: "", mode: "all", regex: true, caseSensitive: false },
  { kind: "add", scope: "base", prefix: "", suffix: " ", numberPos: "after", numberStart: 2, numberPad: 1 },
];
const replaceE = [{ kind: "replace", scope: "base", find: "e", replace: "", mode: "all", regex: false, caseSensitive: false }];

// The program's home for the run, holding the folders; removed afterwards, also on failure.
const home = mkdtempSync(join(process.env.TMPDIR || "/var/tmp", "tx-bench-batch-rename-"));
let program;
try {
  mkdirSync(join(home, ".local", "share"), { recursive: true });
  makeFolder(join(home, "chain"), chainNames);
  makeFolder(join(home, "shell"), chainNames);
  makeFolder(join(home, "calls"), chainNames);
  makeFolder(join(home, "many"), Array.from({ length: MANY }, (_, i) => `entry ${String(i).padStart(5, "0")}.txt`));
  const shell = timeShellChain(join(home, "shell"));
  const calls = timeRenameCalls(join(home, "calls"));

  program = await startProgram({ home, env: { LANG: "C.UTF-8", LC_ALL: undefined } });
  const { session } = program;
  // The whole chain runs inside one script call.
  await session.request("POST", "/timeouts", { script: 600_000 });
  await waitFor(session, () => !!window.__TANDEMIX_STORE__ && window.__TANDEMIX_STORE__.appStore.left.cwd !== "", 60000);
  const open = async (folder, ops) => {
    await session.execute((text) => localStorage.setItem("tandemix:rename:v1", text), settings(ops));
    await session.execute(() => location.reload());
    await waitFor(session, () => !!window.__TANDEMIX_STORE__ && window.__TANDEMIX_STORE__.appStore.left.cwd !== "", 60000);
    const selected = await session.executeAsync(selectAllIn, folder);
    await session.pressKeys(CTRL, "r");
    await waitFor(session, () => document.querySelectorAll(".rn-pv-row").length > 0, 60000);
    return selected;
  };

  const chained = await open(join(home, "chain"), renumber);
  const ours = await session.executeAsync(renameInPage);
  if (ours.failure) throw new Error(`the rename failed: ${ours.failure}`);
  const left = readdirSync(join(home, "chain"));
  const expected = new Set(chainNames.map((_, i) => `f ${i + 2}`));
  if (left.length !== CHAIN || !left.every((name) => expected.has(name))) throw new Error("the chain did not end as planned");

  const selected = await open(join(home, "many"), replaceE);
  const keystrokes = await session.executeAsync(typeInPage, KEYSTROKES);
  const p95 = percentile(keystrokes, 95);

  console.log(
    `batch_rename: ${chained} files chained (shell loop ${Math.round(shell)} ms, rename loop ${Math.round(calls)} ms); ` +
      `${selected} files previewed, ${KEYSTROKES} keystrokes`,
  );
  line("chain of 5,000 files", ours.ms, "ms", `<= 0.5 x mv -n loop = ${Math.round(0.5 * shell)} ms`, ours.ms <= 0.5 * shell);
  line("chain against the mv -n loop", ours.ms / shell, "×", "<= 0.5x", ours.ms / shell <= 0.5);
  line("chain against a rename loop", ours.ms / calls, "×", "none (one call per rename is the floor)", null);
  line("preview after a keystroke, p95", p95, "ms", "<= 100 ms (10,000 selected)", p95 <= 100);
  process.exitCode = report.every((ok) => ok !== false) ? 0 : 1;
} catch (error) {
  console.error(`batch_rename: the benchmark failed: ${error?.message ?? error}`);
  process.exitCode = 2;
} finally {
  if (program) await program.stop({ keepHome: true }).catch(() => {});
  rmSync(home, { recursive: true, force: true });
}
