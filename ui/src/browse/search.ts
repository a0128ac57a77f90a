// The recursive name search's open state and helpers, shared by the overlay and its callers.
import { createSignal } from "solid-js";

/** The most hits one search asks for. */
export const searchMaxResults = 1000;
/** Quiet time after typing before a search starts. */
export const searchDebounceMs = 250;

const [searchOpen, setSearchOpen] = createSignal(false);
export { searchOpen, setSearchOpen };

/** Shows the search overlay (⌘F, ⌘⇧F, the filter bar's search button). */
export function openSearch(): void {
  setSearchOpen(true);
}

/** The text before the last "/", or "/" when that slash comes first or there is none. */
export function parentDir(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash <= 0 ? "/" : path.slice(0, slash);
}
