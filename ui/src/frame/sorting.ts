// Order and filter of a pane's rows. Kept free of the store so that it can be measured alone.
import { $RAW } from "solid-js/store";
import { displayName } from "./displayName";
import { nameSorter } from "./nameOrder";
import type { DirEntry, SortDir, SortKey } from "./storeTypes";

/**
 * The locale names are compared in: the page's default without the POSIX variant. Under the C
 * locale the web engine reports "en-US-u-va-posix", whose order puts every capital before every
 * small letter ("Banana" before "apple") whatever the sensitivity.
 */
export function nameLocale(locale: string = new Intl.Collator().resolvedOptions().locale): string {
  return locale
    .replace(/-va-posix(?=-|$)/i, "")
    .replace(/-posix(?=-|$)/i, "")
    .replace(/-u(?=-[a-z0-9]-|$)/i, "");
}

// Names compare like people read them: "file2" before "file10", case and accents ignored. One
// collator for every sort: building one per comparison costs seconds on a large folder. Names
// compare as they are shown (displayName).
const collator = new Intl.Collator(nameLocale(), { numeric: true, sensitivity: "base" });
const byName = nameSorter(collator, (entry) => displayName(entry.name));

type Compare = (a: DirEntry, b: DirEntry) => number;

// The lists made here go into the store whole. Marked as their own raw form, they are taken as
// they are instead of being walked for proxies to unwrap, which for 100,000 entries costs tens of
// milliseconds on every sort and filter. They hold none: entries are always read raw.
function storeReady(list: DirEntry[]): DirEntry[] {
  Object.defineProperty(list, $RAW, { value: list });
  return list;
}

const ascending: Record<Exclude<SortKey, "name">, Compare> = {
  size: (a, b) => a.size - b.size,
  mtime: (a, b) => a.mtime - b.mtime,
};

const descending: Record<Exclude<SortKey, "name">, Compare> = {
  size: (a, b) => b.size - a.size,
  mtime: (a, b) => b.mtime - a.mtime,
};

/**
 * Sorts a copy of `entries`: folders, then application bundles, then everything else, whatever the
 * direction; within a group by `key` in `dir`. Stable, so ties keep the listing's order.
 */
export function sortEntries(entries: readonly DirEntry[], key: SortKey, dir: SortDir): DirEntry[] {
  const folders: DirEntry[] = [];
  const bundles: DirEntry[] = [];
  const files: DirEntry[] = [];
  for (const entry of entries) {
    if (!entry.isDir) files.push(entry);
    else if (entry.ext === "app") bundles.push(entry);
    else folders.push(entry);
  }
  if (key !== "size" && key !== "mtime") return storeReady(byName(folders, dir).concat(byName(bundles, dir), byName(files, dir)));
  const compare = (dir === "desc" ? descending : ascending)[key];
  folders.sort(compare);
  bundles.sort(compare);
  files.sort(compare);
  return storeReady(folders.concat(bundles, files));
}

/** The entries whose shown name contains `text`, ignoring case; all of them for an empty text. */
export function filterEntries(entries: readonly DirEntry[], text: string): DirEntry[] {
  if (text === "") return storeReady(entries.slice());
  const needle = text.toLowerCase();
  return storeReady(entries.filter((entry) => displayName(entry.name).toLowerCase().includes(needle)));
}
