// The settings panel and the theme editor as a user sees them, captured from the test display
// with the compositor's drawing: each panel in a dark and a light theme, both panels at once, and
// the frost effect over a desktop. The pictures go to tests/e2e/.artifacts as window-*.png;
// docs/screenshot-*.png are copies of them (the opacity one comes from settings-panel.e2e.ts).

import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import {
  buildGtkHelper,
  openSettings,
  openThemeEditor,
  panelButton,
  redrawWindowAfresh,
  rootVariable,
  shootWindow,
  showBackdrop,
  sidePanels,
  waitForValue,
} from "../support/panels";
import { openRecentEntry, pressCtrl, waitForEditor, waitForTitle, writeSettings } from "../support/workspace";

const here = dirname(fileURLToPath(import.meta.url));
const themeFixture = readFileSync(
  join(here, "../../../ui/src/appearance/fixtures/nord-frost.korvane-theme.json"),
  "utf8",
);

const sample = `# Release notes

## 0.1.0

- Themes: eleven built in, and your own from the theme editor.
- Frost: a translucent window over the desktop.
- Settings are saved the moment they change.

\`\`\`js
export function greet(name) {
  return \`Hello, \${name}!\`;
}
\`\`\`
`;

let app: Korvane | undefined;
let folder: string;
let shooter: string;
let backdrop: string;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-panel-screens-"));
  shooter = buildGtkHelper(folder, "window_shot");
  backdrop = buildGtkHelper(folder, "backdrop");
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
});

/** Starts in `theme` with the release notes open and two saved themes in the store. */
async function showNotes(theme: string): Promise<Korvane> {
  const file = join(folder, "notes", "release-notes.md");
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, sample);
  const configDir = join(folder, `config-${theme}`);
  writeSettings(configDir, { theme, recentFiles: [file] });
  const themes = join(configDir, "com.korvane.app", "themes");
  mkdirSync(themes, { recursive: true });
  writeFileSync(join(themes, "Nord Frost.korvane-theme.json"), themeFixture);
  writeFileSync(join(themes, "夜桜.korvane-theme.json"), themeFixture);
  app = await launchKorvane({ configDir });
  await waitForEditor(app);
  await openRecentEntry(app, "release-notes.md");
  await waitForTitle(app, "release-notes.md — korvane");
  return app;
}

describe("screens of the side panels", () => {
  it.each(["dark", "light"])("the settings panel in the %s theme", async (theme) => {
    const korvane = await showNotes(theme);
    await openSettings(korvane);
    shootWindow(korvane, shooter, `window-settings-${theme}.png`);
  });

  it.each(["dark", "light"])("the theme editor in the %s theme", async (theme) => {
    const korvane = await showNotes(theme);
    await openThemeEditor(korvane);
    await korvane.browser.waitUntil(
      async () => (await korvane.browser.$$(".theme-editor .saved .load").length) === 2,
      { timeout: 5000, timeoutMsg: "the saved themes were not listed" },
    );
    shootWindow(korvane, shooter, `window-theme-editor-${theme}.png`);
  });

  it("both panels, settings above", async () => {
    const korvane = await showNotes("nord");
    await openThemeEditor(korvane);
    await pressCtrl(korvane, ",");
    await waitForValue(() => sidePanels(korvane), ["settings-panel", "theme-editor"]);
    shootWindow(korvane, shooter, "window-panels-both.png");
  });

  it("the frost effect over the desktop", async () => {
    const desktop = await showBackdrop(backdrop);
    try {
      const korvane = await showNotes("light");
      await openThemeEditor(korvane);
      await (await panelButton(korvane, "theme-editor", "Frost")).click();
      await waitForValue(() => rootVariable(korvane, "--backdrop-filter"), "blur(20px) saturate(1.6)");
      expect(await rootVariable(korvane, "--editor-bg")).toBe("#fafafacc");
      await redrawWindowAfresh(korvane);
      shootWindow(korvane, shooter, "window-frost.png");
    } finally {
      await desktop.end();
    }
  });
});
