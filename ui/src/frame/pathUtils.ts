// The page's small path functions (only those the views use so far).

function withoutTrailingSlashes(path: string): string {
  let end = path.length;
  while (end > 0 && path.charCodeAt(end - 1) === 47 /* "/" */) end--;
  return end === 0 ? "/" : path.slice(0, end);
}

/** True when `path` is `parent` or lies inside it; the root contains only itself. */
export function isSameOrInside(parent: string, path: string): boolean {
  const p = withoutTrailingSlashes(parent);
  const q = withoutTrailingSlashes(path);
  return p === q || (p !== "/" && q.startsWith(p + "/"));
}
