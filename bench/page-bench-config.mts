// The vitest settings of the page's benchmarks: the page's own build settings (Solid, jsdom),
// run on the *.bench.ts files of one benchmark's folder.
import base from "../ui/vite.config.ts";

/** The settings for the benchmark whose folder is `folderUrl` (its import.meta.url's folder). */
export function pageBenchConfig(folderUrl: string) {
  const here = new URL(".", folderUrl).pathname;
  return {
    ...base,
    root: new URL("../ui/", import.meta.url).pathname,
    server: { fs: { allow: [new URL("../", import.meta.url).pathname] } },
    test: {
      ...(base as { test?: object }).test,
      globals: true,
      dir: here,
      include: [`${here}*.bench.ts`],
      testTimeout: 600_000,
    },
  };
}
