// Runs the page-sort benchmark with the page's own build settings (Solid, jsdom).
import base from "../../ui/vite.config.ts";

const here = new URL(".", import.meta.url).pathname;

export default {
  ...base,
  root: new URL("../../ui/", import.meta.url).pathname,
  server: { fs: { allow: [new URL("../../", import.meta.url).pathname] } },
  test: {
    ...(base as { test?: object }).test,
    globals: true,
    dir: here,
    include: [`${here}*.bench.ts`],
    testTimeout: 600_000,
  },
};
