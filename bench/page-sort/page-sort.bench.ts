// Sorting and filtering a pane of 100,000 entries against one bare collator sort of the names,
// and the store update of a navigation to that listing. Prints the ratio and fails over its
// target of 1.5×.
import { filterEntries, sortEntries } from "../../ui/src/frame/sorting";
import { appStore, navigateTo } from "../../ui/src/frame/store";
import type { DirEntry } from "../../ui/src/frame/storeTypes";
import { median, shellListing } from "../page-bench-support";

const COUNT = 100_000;
const RUNS = 7;

// A folder as file managers meet it: mostly numbered files with mixed case, some folders and bundles.
function listing(): DirEntry[] {
  const words = ["report", "Photo", "invoice", "Notes", "draft", "Übersicht", "backup", "IMG_", "scan", "Readme"];
  const exts = ["txt", "jpg", "pdf", "md", "zip", "png", ""];
  let seed = 42;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const entries: DirEntry[] = [];
  for (let i = 0; i < COUNT; i++) {
    const r = rnd();
    const isDir = r < 0.1;
    const ext = isDir ? (r < 0.01 ? "app" : "") : exts[Math.floor(rnd() * exts.length)];
    const base = `${words[Math.floor(rnd() * words.length)]} ${Math.floor(rnd() * 5000)}`;
    const name = ext ? `${base}.${ext}` : base;
    entries.push({
      name, path: `/bench/${name}-${i}`, isDir, isSymlink: false, size: isDir ? 0 : Math.floor(rnd() * 1e9),
      mtime: 1_600_000_000 + Math.floor(rnd() * 1e8), ext, hidden: false, birthTime: 0, kind: "",
      owner: "", group: "", modeStr: "",
    });
  }
  return entries;
}

function time(run: () => void): number {
  const times: number[] = [];
  run(); // warm-up
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return median(times);
}

test("page sort", async () => {
  const entries = listing();
  const names = entries.map((e) => e.name);
  const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

  const bare = time(() => void names.slice().sort(collator.compare));
  const byName = time(() => void filterEntries(sortEntries(entries, "name", "asc"), ""));
  const byNameFiltered = time(() => void filterEntries(sortEntries(entries, "name", "desc"), "photo"));
  const bySize = time(() => void filterEntries(sortEntries(entries, "size", "desc"), ""));

  shellListing(entries);
  const navTimes: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    await navigateTo("left", "/bench", { recordHistory: false });
    navTimes.push(performance.now() - start);
  }
  if (appStore.left.entries.length !== COUNT) throw new Error("navigation did not show the listing");

  const ms = (t: number) => `${t.toFixed(1)} ms`;
  const ratio = byName / bare;
  const met = ratio <= 1.5;
  console.log(
    [
      `page-sort: ${names.length} entries sorted, ${appStore.left.entries.length} shown after navigating; median of ${RUNS} runs`,
      `page-sort: bare Intl.Collator sort of the names   ${ms(bare)}`,
      `page-sort: sortEntries+filterEntries by name       ${ms(byName)}`,
      `page-sort:   by name desc, filter "photo"          ${ms(byNameFiltered)}  ratio ${(byNameFiltered / bare).toFixed(2)}x`,
      `page-sort:   by size desc                          ${ms(bySize)}  ratio ${(bySize / bare).toFixed(2)}x`,
      `page-sort: navigateTo with its store update        ${ms(median(navTimes))}`,
      `page-sort: ratio by name / bare sort               ${ratio.toFixed(2)}x  target <= 1.5x  ${met ? "met" : "missed"}`,
    ].join("\n"),
  );
  if (!met) throw new Error(`sorting by name takes ${ratio.toFixed(2)}x a bare collator sort (target <= 1.5x)`);
});
