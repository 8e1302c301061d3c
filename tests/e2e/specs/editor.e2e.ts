// The editor in the real window: it shows, takes typed text and colours code.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { openRecentEntry, waitForTitle, writeSettings } from "../support/workspace";

const artifacts = join(dirname(fileURLToPath(import.meta.url)), "../.artifacts");
const sample = "// greet the world\nfunction greet(name) {\n\treturn `hello, ${name}`;\n}\n";

let app: Korvane | undefined;
afterEach(async () => {
  await app?.end();
  app = undefined;
});

/** Distinct text colours of the lines and everything inside them. */
async function textColours(browser: WebdriverIO.Browser): Promise<string[]> {
  return browser.execute(() => [
    ...new Set(
      [...document.querySelectorAll(".cm-line, .cm-line *")].map((node) => getComputedStyle(node).color),
    ),
  ]);
}

async function typeSample(browser: WebdriverIO.Browser) {
  const content = await browser.$(".cm-content");
  await content.waitForDisplayed({ timeout: 10_000 });
  await content.click();
  // One key at a time: the driver drops the second of two equal keys sent in one sequence.
  for (const key of sample) {
    await browser.keys(key === "\n" ? "Enter" : key === "\t" ? "Tab" : key);
  }
  return content;
}

describe("the editor", () => {
  it("takes typed text in a focused editor", async () => {
    app = await launchKorvane();
    const content = await app.browser.$(".cm-content");
    await content.waitForDisplayed({ timeout: 10_000 });
    expect(await app.browser.execute(() => document.activeElement?.classList.contains("cm-content"))).toBe(
      true,
    );
    await app.browser.keys("typed in korvane");
    expect(await content.getText()).toBe("typed in korvane");
  });

  it.each([
    ["dark", "dark", "screenshot-dark.png"],
    ["solarizedLight", "solarizedLight", "screenshot-solarized-light.png"],
  ])("colours a JavaScript document in the %s theme", async (_name, theme, screenshot) => {
    // The theme comes from the settings file; the language from the name of the file opened.
    const folder = mkdtempSync(join(tmpdir(), "korvane-editor-"));
    const file = join(folder, "greet.js");
    writeFileSync(file, "");
    const configDir = join(folder, "config");
    writeSettings(configDir, { theme, recentFiles: [file] });
    app = await launchKorvane({ configDir });
    await openRecentEntry(app, "greet.js");
    await waitForTitle(app, "greet.js — korvane");
    const content = await typeSample(app.browser);
    expect(await content.getText()).toContain("function greet(name) {");
    expect(await app.browser.execute(() => document.documentElement.dataset.theme)).toBe(theme);
    // Comments, keywords, names and template strings each get a colour of their own.
    expect((await textColours(app.browser)).length).toBeGreaterThanOrEqual(3);
    mkdirSync(artifacts, { recursive: true });
    await app.browser.saveScreenshot(join(artifacts, screenshot));
    rmSync(folder, { recursive: true, force: true });
  });

  it("sets the text at the default font size, family and line height", async () => {
    app = await launchKorvane();
    await app.browser.$(".cm-content").waitForDisplayed({ timeout: 10_000 });
    const metrics = await app.browser.execute(() => {
      const editor = getComputedStyle(document.querySelector(".cm-editor")!);
      const scroller = getComputedStyle(document.querySelector(".cm-scroller")!);
      return [editor.fontSize, scroller.fontFamily, scroller.lineHeight];
    });
    expect(metrics).toEqual(["14px", "monospace", "22.4px"]);
  });

  it("leaves plain text uncoloured", async () => {
    app = await launchKorvane();
    await typeSample(app.browser);
    expect(await textColours(app.browser)).toHaveLength(1);
  });
});
