// Order and filter of a pane's rows. Kept free of the store so that it can be measured alone.
import { displayName } from "./displayName";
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
// collator for every sort: building one per comparison costs seconds on a large folder.
const collator = new Intl.Collator(nameLocale(), { numeric: true, sensitivity: "base" });

type Compare = (a: DirEntry, b: DirEntry) => number;

const ascending: Record<SortKey, Compare> = {
  name: (a, b) => collator.compare(a.name, b.name),
  size: (a, b) => a.size - b.size,
  mtime: (a, b) => a.mtime - b.mtime,
};

const descending: Record<SortKey, Compare> = {
  name: (a, b) => collator.compare(b.name, a.name),
  size: (a, b) => b.size - a.size,
  mtime: (a, b) => b.mtime - a.mtime,
};

// Names compare as they are shown (displayName). A listing whose names all show as they are, which
// is nearly every listing, compares them directly.
function nameOrder(entries: readonly DirEntry[], dir: SortDir): Compare {
  const shown = new Map<DirEntry, string>();
  for (const entry of entries) {
    const text = displayName(entry.name);
    if (text !== entry.name) shown.set(entry, text);
  }
  if (shown.size === 0) return dir === "desc" ? descending.name : ascending.name;
  const text = (entry: DirEntry) => shown.get(entry) ?? entry.name;
  return dir === "desc"
    ? (a, b) => collator.compare(text(b), text(a))
    : (a, b) => collator.compare(text(a), text(b));
}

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
  const compare =
    key === "size" || key === "mtime" ? (dir === "desc" ? descending : ascending)[key] : nameOrder(entries, dir);
  folders.sort(compare);
  bundles.sort(compare);
  files.sort(compare);
  return folders.concat(bundles, files);
}

/** The entries whose shown name contains `text`, ignoring case; all of them for an empty text. */
export function filterEntries(entries: readonly DirEntry[], text: string): DirEntry[] {
  if (text === "") return entries.slice();
  const needle = text.toLowerCase();
  return entries.filter((entry) => displayName(entry.name).toLowerCase().includes(needle));
}
