// The favourites' edits as list operations: what each change makes of the list, or null when it
// changes nothing (and nothing is saved).
import type { Favorite } from "./sidebarModel";

export const NEW_FAVORITE_ICON = "\u{1F4C1}";

/** The name a folder gets as a favourite: its last segment (one trailing "/" ignored), else "/". */
export function favoriteName(folder: string): string {
  const path = folder.endsWith("/") ? folder.slice(0, -1) : folder;
  const name = path.slice(path.lastIndexOf("/") + 1);
  return name === "" ? "/" : name;
}

export type AddOutcome = { kind: "nothing" } | { kind: "exists"; name: string } | { kind: "added"; list: Favorite[] };

/** Adding `folder` at the end; a folder already among the favourites (same path) is not added twice. */
export function addFavorite(list: Favorite[], folder: string): AddOutcome {
  if (folder === "") return { kind: "nothing" };
  const name = favoriteName(folder);
  if (list.some((f) => f.path === folder)) return { kind: "exists", name };
  return { kind: "added", list: [...list, { name, icon: NEW_FAVORITE_ICON, path: folder }] };
}

/** The favourite at `index` renamed to the trimmed text; null for blanks or the same name. */
export function renameFavorite(list: Favorite[], index: number, text: string): Favorite[] | null {
  const old = list[index];
  const name = text.trim();
  if (!old || name === "" || name === old.name) return null;
  return list.map((f, i) => (i === index ? { ...f, name } : f));
}

/** The list without the favourite at `index`. */
export function removeFavorite(list: Favorite[], index: number): Favorite[] | null {
  if (!list[index]) return null;
  return list.filter((_, i) => i !== index);
}

/** The dragged favourite taken out and put in at the target's index (counted after the removal). */
export function moveFavorite(list: Favorite[], from: number | null, to: number): Favorite[] | null {
  if (from === null || from === to || !list[from] || to < 0 || to >= list.length) return null;
  const next = list.slice();
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}
