// The page's small path functions: joining, where a copied or synchronised folder lands, whether
// one path holds another, and free names for copies. Paths are "/"-separated texts as the native
// side sends them; nothing here touches the disk except `freeCopyName`, which asks it.
import { commandBridge } from "./commandBridge";

/** `dir` + "/" + `name`, without doubling a "/" that ends `dir`. */
export function joinPath(dir: string, name: string): string {
  return dir.endsWith("/") ? dir + name : `${dir}/${name}`;
}

/** The path without trailing slashes; "/" (and a path of slashes only) stays "/". */
export function trimTrailingSlashes(path: string): string {
  let end = path.length;
  while (end > 0 && path.charCodeAt(end - 1) === 47 /* "/" */) end--;
  return end === 0 && path.length > 0 ? "/" : path.slice(0, end);
}

/** The last segment of the path, trailing slashes ignored; "" for the root and an empty text. */
export function lastSegment(path: string): string {
  const trimmed = trimTrailingSlashes(path);
  return trimmed === "/" ? "" : trimmed.slice(trimmed.lastIndexOf("/") + 1);
}

/** Where a folder `name` copied or synchronised into `dir` lands: `dir` itself when it already bears that name. */
export function targetDirFor(name: string, dir: string): string {
  return lastSegment(dir) === name ? dir : joinPath(dir, name);
}

/** True when `path` is `parent` or lies below it (trailing slashes ignored); the root holds only itself. */
export function isSameOrInside(parent: string, path: string): boolean {
  const p = trimTrailingSlashes(parent) || "/";
  const q = trimTrailingSlashes(path) || "/";
  return q === p || (p !== "/" && q.startsWith(p + "/"));
}

/** The name split before its last "."; a leading or trailing dot, or none, leaves no extension. */
export function splitExtension(name: string): { base: string; ext: string } {
  const dot = name.lastIndexOf(".");
  if (dot <= 0 || dot === name.length - 1) return { base: name, ext: "" };
  return { base: name.slice(0, dot), ext: name.slice(dot) };
}

/** The batch rename's names for the two: a target in its folder, a name's base and extension. */
export const joinDirName = joinPath;
export const splitRenameName = splitExtension;

/** The first of "base copy.ext", "base copy 2.ext", "base copy 3.ext" … that does not exist in `dir`. */
export function freeCopyName(dir: string, name: string): Promise<string> {
  const { base, ext } = splitExtension(name);
  return firstFree(dir, (n) => (n === 1 ? `${base} copy${ext}` : `${base} copy ${n}${ext}`));
}

// The first candidate `nth` answers (n = 1, 2, 3 …) whose path in `dir` does not exist.
async function firstFree(dir: string, nth: (n: number) => string): Promise<string> {
  for (let n = 1; ; n++) {
    const candidate = nth(n);
    if (!(await commandBridge.pathExists(joinPath(dir, candidate)))) return candidate;
  }
}

/** The first of "name", "name 2", "name 3" … that does not exist in `dir`: where an archive unpacks. */
export function freeNumberedFolderName(dir: string, name: string): Promise<string> {
  return firstFree(dir, (n) => (n === 1 ? name : `${name} ${n}`));
}

/** The first of "base.ext", "base 2.ext", "base 3.ext" … that does not exist in `dir`: where an archive is written. */
export function freeNumberedFileName(dir: string, name: string): Promise<string> {
  const { base, ext } = splitExtension(name);
  return firstFree(dir, (n) => (n === 1 ? name : `${base} ${n}${ext}`));
}
