import { svelte } from "@sveltejs/vite-plugin-svelte";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

import { windowBackgrounds, windowBackgroundsFile } from "./src/appearance/windowBackgrounds.ts";

/** Writes the built-in themes' background colours beside the page for the native window. */
function windowBackgroundsAsset(): Plugin {
  return {
    name: "korvane-window-backgrounds",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: windowBackgroundsFile, source: windowBackgrounds() });
    },
  };
}

export default defineConfig({
  plugins: [svelte(), windowBackgroundsAsset()],
  // Relative asset addresses let the embedded page load from the custom scheme.
  base: "./",
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: { target: "es2022", outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 2000 },
  resolve: process.env.VITEST ? { conditions: ["browser"] } : undefined,
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts"],
    setupFiles: ["src/editor/testSetup.ts"],
  },
});
