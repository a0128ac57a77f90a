// The page's small path functions. Paths are "/"-separated texts as the native side sends them.

/** `dir` + "/" + `name`, without doubling a "/" that ends `dir`. */
export function joinPath(dir: string, name: string): string {
  return dir.endsWith("/") ? dir + name : `${dir}/${name}`;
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
