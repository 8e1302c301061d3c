// The keyboard and the status bar in the real window: the font size keys change the editor and
// the settings file, Ctrl+F opens and closes the search panel, and the status bar follows the
// cursor and names the language once the document is saved under a new name.

import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  chooseInSaveDialog,
  pressCtrl,
  statusBar,
  typeInEditor,
  waitForEditor,
  waitForTitle,
} from "../support/workspace";

let app: Korvane | undefined;
let folder: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-keys-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

async function start(): Promise<Korvane> {
  app = await launchKorvane({ configDir: join(folder, "config") });
  await waitForEditor(app);
  return app;
}

const editorFontSize = (korvane: Korvane) =>
  korvane.browser.execute(() => getComputedStyle(document.querySelector(".cm-editor")!).fontSize);

function storedFontSize(korvane: Korvane): number | undefined {
  const file = join(korvane.configDir, "com.korvane.app", "settings.json");
  return existsSync(file)
    ? (JSON.parse(readFileSync(file, "utf8")) as { fontSize: number }).fontSize
    : undefined;
}

describe("the keyboard", () => {
  it("Ctrl+= and Ctrl+- change the editor's font size and the settings file, and typing goes on", async () => {
    const korvane = await start();
    expect(await editorFontSize(korvane)).toBe("14px");
    await pressCtrl(korvane, "=");
    expect(await poll(async () => (await editorFontSize(korvane)) === "15px", 5000)).toBe(true);
    expect(await poll(() => storedFontSize(korvane) === 15, 5000)).toBe(true);
    await pressCtrl(korvane, "-");
    await pressCtrl(korvane, "-");
    expect(await poll(async () => (await editorFontSize(korvane)) === "13px", 5000)).toBe(true);
    expect(await poll(() => storedFontSize(korvane) === 13, 5000)).toBe(true);
    // The rebuilt editor view kept the keyboard.
    await typeInEditor(korvane, "abc");
    await waitForTitle(korvane, "* Untitled — korvane");
  });

  it("Ctrl+F opens the search panel and closes it again", async () => {
    const korvane = await start();
    const panelOpen = () => korvane.browser.execute(() => !!document.querySelector(".cm-search"));
    await pressCtrl(korvane, "f");
    expect(await poll(panelOpen, 5000)).toBe(true);
    await pressCtrl(korvane, "f");
    expect(await poll(async () => !(await panelOpen()), 5000)).toBe(true);
  });
});

describe("the status bar", () => {
  it("follows the cursor and names the language after Save As to a .rs name", async () => {
    const korvane = await start();
    expect(await statusBar(korvane)).toBe("Untitled | Ln 1, Col 1 | 0 chars Plain Text | UTF-8 | LF");
    await typeInEditor(korvane, "fn main() {\n}");
    expect(await poll(async () => (await statusBar(korvane)).includes("Ln 2, Col 2 | 13 chars"), 5000)).toBe(
      true,
    );
    expect(await statusBar(korvane)).toMatch(/^Untitled • \|/);
    await korvane.browser.keys(["ArrowUp"]);
    await korvane.browser.keys(["Home"]);
    expect(await poll(async () => (await statusBar(korvane)).includes("Ln 1, Col 1 | 13 chars"), 5000)).toBe(
      true,
    );

    await pressCtrl(korvane, "s", true);
    await chooseInSaveDialog(korvane, join(folder, "main.rs"));
    await waitForTitle(korvane, "main.rs — korvane");
    expect(await poll(async () => (await statusBar(korvane)).endsWith("Rust | UTF-8 | LF"), 5000)).toBe(true);
    expect(await statusBar(korvane)).toMatch(/^main\.rs \| Ln 1, Col 1 \| 13 chars/);
    expect(readFileSync(join(folder, "main.rs"), "utf8")).toBe("fn main() {\n}");
  });
});
