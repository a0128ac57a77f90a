// The status bar on a selection change: 100,000 entries shown, 50,000 of them selected, the bar's
// text updated by the real component, against a bare loop over the same entries and selection in
// the same engine. Prints the ratio and fails over its target of 2×.
import { createComponent, render } from "solid-js/web";
import { StatusBar } from "../../ui/src/browse/StatusBar";
import { appStore, bumpSelectionVersion, navigateTo, setAppStore } from "../../ui/src/frame/store";
import type { DirEntry } from "../../ui/src/frame/storeTypes";
import { median, shellListing } from "../page-bench-support";

const COUNT = 100_000;
const RUNS = 21;

function listing(): DirEntry[] {
  const entries: DirEntry[] = [];
  for (let i = 0; i < COUNT; i++) {
    const isDir = i % 10 === 0;
    const name = `file ${i}.txt`;
    entries.push({
      name, path: `/bench/${name}`, isDir, isSymlink: false, size: isDir ? 0 : (i * 7919) % 1_000_000,
      mtime: 1_600_000_000, ext: "txt", hidden: false, birthTime: 0, kind: "", owner: "", group: "", modeStr: "",
    });
  }
  return entries;
}

// Half of the entries: the even ones, or the odd ones.
const half = (entries: DirEntry[], odd: number) => new Set(entries.filter((_, i) => i % 2 === odd).map((e) => e.path));

test("page status bar", async () => {
  const entries = listing();
  shellListing(entries);
  await navigateTo("left", "/bench", { recordHistory: false });
  if (appStore.left.entries.length !== COUNT) throw new Error("navigation did not show the listing");
  const root = document.createElement("div");
  document.body.appendChild(root);
  const dispose = render(() => createComponent(StatusBar, {}), root);
  const shown = () => root.querySelector(".statusbar > span")!.textContent;
  const selections = [half(entries, 0), half(entries, 1)];

  // One selection change as the panes make it: a new set in the store, then the version raised.
  const change = (i: number) => {
    setAppStore("left", "selected", selections[i % 2]);
    bumpSelectionVersion();
  };
  // The bare work: one loop over the same entries and selection.
  let sink = 0;
  const bare = (i: number) => {
    const selected = selections[i % 2];
    let count = 0;
    let bytes = 0;
    for (let k = 0; k < entries.length; k++) {
      const entry = entries[k];
      if (!selected.has(entry.path)) continue;
      count++;
      if (!entry.isDir) bytes += entry.size;
    }
    sink += count + bytes;
  };
  const timed = (work: (i: number) => void) => {
    const times: number[] = [];
    for (let i = 0; i < RUNS + 2; i++) {
      const start = performance.now();
      work(i);
      if (i >= 2) times.push(performance.now() - start);
    }
    return median(times);
  };
  const barTime = timed(change);
  const text = shown();
  const bareTime = timed(bare);
  dispose();

  const ms = (t: number) => `${t.toFixed(2)} ms`;
  const ratio = barTime / bareTime;
  const met = ratio <= 2;
  console.log(
    [
      `page-statusbar: ${COUNT} entries, ${selections[0].size} selected; median of ${RUNS} selection changes; shows "${text}" (${sink > 0 ? "counted" : "none"})`,
      `page-statusbar: bare loop over entries and selection   ${ms(bareTime)}`,
      `page-statusbar: status bar update on a change          ${ms(barTime)}`,
      `page-statusbar: ratio status bar / bare loop           ${ratio.toFixed(2)}x  target <= 2x  ${met ? "met" : "missed"}`,
    ].join("\n"),
  );
  if (!text.startsWith(`${COUNT} items`)) throw new Error(`the status bar shows "${text}"`);
  if (!met) throw new Error(`the status bar takes ${ratio.toFixed(2)}x a bare loop (target <= 2x)`);
});
