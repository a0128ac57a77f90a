import { defineConfig } from "vitest/config";
import solid from "vite-plugin-solid";

// The native build embeds exactly what lands in outDir: index.html, one script, one style sheet.
export default defineConfig({
  plugins: [solid()],
  base: "/",
  build: {
    outDir: process.env.TANDEMIX_UI_OUT ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    rolldownOptions: {
      output: { codeSplitting: false, assetFileNames: "assets/index-[hash][extname]" },
    },
  },
  test: {
    environment: "jsdom",
    globals: false,
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
