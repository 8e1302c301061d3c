// What the window shows while the program starts: from the moment it appears until the page
// has painted, the stored theme's background, never the toolkit's grey or the web view's white,
// nor the default theme's colours in the moment before the stored settings answered.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it, inject } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { buildGtkHelper } from "../support/panels";
import { poll, start, stop, type Started } from "../support/processes.mjs";
import { waitForEditor, writeSettings } from "../support/workspace";

let folder: string;
let watcher: string;
let app: Korvane | undefined;
let watch: Started | undefined;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-start-up-"));
  watcher = buildGtkHelper(folder, "colour_watch");
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await stop(watch?.child);
  watch = undefined;
  await app?.end();
  app = undefined;
});

/**
 * The colours seen at the point, in order, as "R G B". Only the watch's own records ("<ms> R G B")
 * count: GTK may warn on the same output (no accessibility bus, say), and a warning is no colour.
 */
const coloursSeen = (started: Started) =>
  started
    .output()
    .split("\n")
    .filter((line) => /^\d+ \d+ \d+ \d+$/.test(line.trim()))
    .map((line) => line.trim().split(" ").slice(1).join(" "));

describe("starting the program", () => {
  // The editor area shows the stock dark editor's background in every dark theme and a light
  // theme's own; the default theme is dark, so a light theme is the one a page painted before
  // the stored settings answered would show as a flash of another colour. That flash lasts a
  // frame and comes only when the page paints before the answer, so each case starts the
  // program three times.
  it.each([
    ["nord", "40 44 52"],
    ["light", "250 250 250"],
  ])(
    "shows the %s theme's background from the moment the window appears",
    { repeats: 2 },
    async (theme, background) => {
      const configDir = join(folder, `config-${theme}`);
      writeSettings(configDir, { theme });
      // The middle of the 1600 × 1000 display lies in the editor area of the 1200 × 800 window
      // wherever the window manager places it.
      watch = start(watcher, ["800", "500"], { env: { ...process.env, DISPLAY: inject("display") } });
      expect(await poll(() => coloursSeen(watch!).length > 0, 10_000), "the watch began").toBe(true);
      const desktop = coloursSeen(watch)[0];

      app = await launchKorvane({ configDir });
      await waitForEditor(app);
      const reached = await poll(() => coloursSeen(watch!).includes(background), 10_000);
      expect(reached, `the colours seen: ${coloursSeen(watch).join(", ")}`).toBe(true);
      const shown = coloursSeen(watch).filter((colour) => colour !== desktop);
      expect(shown, `the watch's record: ${watch.output()}`).toEqual([background]);
    },
  );
});
