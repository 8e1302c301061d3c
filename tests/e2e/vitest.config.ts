import { defineConfig } from "vitest/config";

// One real window at a time: the specs share one X display and one window manager.
export default defineConfig({
  test: {
    include: ["specs/**/*.e2e.ts"],
    globalSetup: ["support/display.ts"],
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 90_000,
    hookTimeout: 90_000,
    teardownTimeout: 30_000,
  },
});
