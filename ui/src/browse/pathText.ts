// The texts of the path bar and the tab bar, made from a folder path.

export interface PathSegment {
  label: string;
  path: string;
}

// Trailing slashes go; a text of one character stays as it is.
function trimSlashes(path: string): string {
  let end = path.length;
  while (end > 1 && path[end - 1] === "/") end--;
  return path.slice(0, end);
}

/**
 * The path bar's segments of `cwd`. Inside `navigationRoot` the first segment is the root, named
 * by its last component; otherwise "/" and one segment per component.
 */
export function pathSegments(cwd: string, navigationRoot?: string | null): PathSegment[] {
  if (cwd === "") return [];
  const folder = trimSlashes(cwd);
  const root = navigationRoot ? trimSlashes(navigationRoot) : null;
  const segments: PathSegment[] = [];
  let rest: string;
  if (root !== null && (folder === root || folder.startsWith(root + "/"))) {
    segments.push({ label: root.slice(root.lastIndexOf("/") + 1) || "/", path: root });
    rest = folder.slice(root.length);
  } else {
    segments.push({ label: "/", path: "/" });
    rest = folder;
  }
  let path = segments[0].path === "/" ? "" : segments[0].path;
  for (const component of rest.split("/")) {
    if (component === "") continue;
    path += "/" + component;
    segments.push({ label: component, path });
  }
  return segments;
}

/** A tab's label: the folder's last component; "/" for the root or an empty text. */
export function tabLabel(cwd: string): string {
  if (cwd === "" || cwd === "/") return "/";
  const path = cwd.endsWith("/") ? cwd.slice(0, -1) : cwd;
  return path.slice(path.lastIndexOf("/") + 1) || "/";
}

/** The folder "↑" goes to: the text before the last "/" ("/" when that is the first character). */
export function parentFolder(cwd: string): string | null {
  if (cwd === "" || cwd === "/") return null;
  const cut = cwd.lastIndexOf("/");
  return cut <= 0 ? "/" : cwd.slice(0, cut);
}
