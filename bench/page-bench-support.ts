// What the page's benchmarks share: the median of timings and a page whose shell lists one folder.
import { setShellForTests } from "../ui/src/frame/shell";
import type { DirEntry } from "../ui/src/frame/storeTypes";

/** The median of the times. */
export function median(times: number[]): number {
  const sorted = times.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Makes the page's shell answer every listing with `entries` (all paths exist, none is on a network). */
export function shellListing(entries: DirEntry[]): void {
  setShellForTests({
    invoke: async (name) => {
      if (name === "list_dir") return { entries, skipped: 0 };
      if (name === "path_exists") return true;
      if (name === "path_is_network") return false;
      return null;
    },
  });
}
