// The editor as a user sees it, captured from the test display with the compositor's own
// drawing (rounded corners and translucency over the desktop): a dark and a light theme with a
// file open, the recent-files dropdown open, files dragged over the window, and the status bar's
// list of encodings to reopen a Shift_JIS file with. The pictures go
// to tests/e2e/.artifacts as window-*.png; docs/screenshot-*.png are copies of them.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { buildDragSource, dragOver } from "../support/dragSource";
import { shoppingNoteSjis } from "../support/encodedTexts";
import { launchKorvane, type Korvane } from "../support/korvane";
import { buildWindowShooter, shootWindow } from "../support/windowShot";
import {
  button,
  clickOnScreen,
  openRecentEntry,
  waitForEditor,
  waitForTitle,
  writeSettings,
} from "../support/workspace";

const sample = `// Greets everyone on the list, one line each.
import { readFile } from "node:fs/promises";

const greeting = "Hello";

export async function greetAll(path) {
  const names = (await readFile(path, "utf8")).split("\\n");
  for (const name of names.filter(Boolean)) {
    console.log(\`\${greeting}, \${name}!\`);
  }
  return names.length;
}
`;

let app: Korvane | undefined;
let folder: string;
let shooter: string;
let dragSource: string;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-screens-"));
  shooter = buildWindowShooter(folder);
  dragSource = buildDragSource(folder);
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
});

/** Starts the editor in `theme` with greet.js among the recent files, and opens it. */
async function showSample(theme: string): Promise<Korvane> {
  const file = join(folder, "projects", "greeter", "greet.js");
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, sample);
  const notes = join(folder, "notes", "2024 planning — ideas.md");
  mkdirSync(dirname(notes), { recursive: true });
  writeFileSync(notes, "# Ideas\n");
  const configDir = join(folder, `config-${theme}`);
  writeSettings(configDir, {
    theme,
    recentFiles: [file, notes, "C:\\Users\\mika\\Documents\\letters\\to the editor.txt"],
  });
  app = await launchKorvane({ configDir });
  await waitForEditor(app);
  await openRecentEntry(app, "greet.js");
  await waitForTitle(app, "greet.js — korvane");
  return app;
}

/** Saves the window as the display shows it and answers the file's path. */
const shoot = (korvane: Korvane, name: string) => shootWindow(korvane, shooter, name);

/** Puts the cursor on a line of the sample, so the status bar has something to say. */
async function placeCursor(korvane: Korvane): Promise<void> {
  await korvane.browser.execute(() => {
    const line = [...document.querySelectorAll(".cm-line")].find((node) =>
      node.textContent?.includes("console.log"),
    );
    line?.scrollIntoView();
  });
  const line = (await korvane.browser.$$(".cm-line"))[8]!;
  await line.click();
  await korvane.browser.keys("End");
}

describe("screens of the editor", () => {
  it.each([
    ["dark", "window-dark.png"],
    ["light", "window-light.png"],
  ])("the whole window in the %s theme", async (theme, name) => {
    const korvane = await showSample(theme);
    await placeCursor(korvane);
    const status = await korvane.browser.execute(
      () => document.querySelector(".statusbar")?.textContent ?? "",
    );
    expect(status).toMatch(/Ln 9, Col \d+/);
    expect(status).toContain("JavaScript");
    expect(await korvane.browser.execute(() => document.documentElement.dataset.theme)).toBe(theme);
    shoot(korvane, name);
  });

  it("the recent-files dropdown", async () => {
    const korvane = await showSample("dark");
    await (await button(korvane, "Recent")).click();
    const rows = await korvane.browser.$$(".recent-dropdown button");
    expect(rows).toHaveLength(3);
    expect(await rows[2]!.getAttribute("title")).toBe(
      "C:\\Users\\mika\\Documents\\letters\\to the editor.txt",
    );
    shoot(korvane, "window-recent.png");
  });

  it("files dragged over the window", async () => {
    const korvane = await showSample("dark");
    const drag = await dragOver(
      korvane,
      dragSource,
      `'${join(folder, "notes", "2024 planning — ideas.md")}'`,
      () => korvane.browser.execute(() => !!document.querySelector(".drop-overlay")),
    );
    try {
      shoot(korvane, "window-drop.png");
      drag.drop();
      await waitForTitle(korvane, "2024 planning — ideas.md — korvane");
    } finally {
      await drag.end();
    }
  });

  it("the status bar's list of encodings to reopen a file with", async () => {
    const file = join(folder, "notes", "買い物.txt");
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, shoppingNoteSjis);
    const configDir = join(folder, "config-encoding");
    writeSettings(configDir, { theme: "dark", recentFiles: [file] });
    const korvane = (app = await launchKorvane({ configDir }));
    await waitForEditor(korvane);
    await openRecentEntry(korvane, "買い物.txt");
    await waitForTitle(korvane, "買い物.txt — korvane");
    await clickOnScreen(korvane, ".statusbar > button");
    await korvane.browser.$("[role=menu]").waitForExist({ timeout: 5000 });
    await clickOnScreen(korvane, "[role=menu] .label", "Reopen with encoding…");
    await korvane.browser.$("[role=menu][aria-label='Reopen with encoding']").waitForExist({ timeout: 5000 });
    expect(
      await korvane.browser.execute(() => document.activeElement?.querySelector(".label")?.textContent),
    ).toBe("Shift_JIS");
    shoot(korvane, "window-statusbar-encoding.png");
  });
});
