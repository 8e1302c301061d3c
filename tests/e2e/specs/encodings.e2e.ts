// Files in the encodings and line ends people have, in the real window: the status bar names
// them, a save without edits gives back the very same bytes, and the status bar's menus, worked
// with the real pointer, choose the line end and read a file again in another encoding, and the
// Open dialog's own encoding choice reads a file too short to detect. Real files in a temporary
// folder, opened from the recent list or the real dialog.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { priceLatin9, shoppingNote, shoppingNoteSjis } from "../support/encodedTexts";
import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  answerQuestion,
  clickOnScreen,
  dialogLog,
  editorText,
  openRecentEntry,
  pressCtrl,
  pressUntilClosed,
  statusBar,
  typeInEditor,
  typeKeys,
  waitForDialog,
  waitForEditor,
  waitForTitle,
  writeSettings,
} from "../support/workspace";

const chooseScript = join(dirname(fileURLToPath(import.meta.url)), "../support/atspi_choose.py");

let app: Korvane | undefined;
let folder: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-encodings-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

/** Writes `bytes` to `name` in the folder, starts the program and opens the file from the recent list. */
async function openFile(name: string, bytes: Buffer): Promise<{ korvane: Korvane; file: string }> {
  const file = join(folder, name);
  writeFileSync(file, bytes);
  const configDir = join(folder, "config");
  writeSettings(configDir, { recentFiles: [file] });
  app = await launchKorvane({ configDir });
  await waitForEditor(app);
  await openRecentEntry(app, name);
  await waitForTitle(app, `${name} — korvane`);
  return { korvane: app, file };
}

/** Saves with Ctrl+S and waits until the file has been written again (the safe writer replaces it). */
async function saveAndWait(korvane: Korvane, file: string): Promise<void> {
  const before = statSync(file, { bigint: true });
  const written = () => {
    const now = statSync(file, { bigint: true });
    return now.ino !== before.ino || now.mtimeNs !== before.mtimeNs || now.size !== before.size;
  };
  await pressCtrl(korvane, "s");
  expect(await poll(written, 10_000), "the file was written").toBe(true);
}

/** Waits until the status bar ends with `tail`. */
async function waitForStatus(korvane: Korvane, tail: string): Promise<void> {
  await poll(async () => (await statusBar(korvane)).endsWith(tail), 10_000);
  expect(await statusBar(korvane)).toContain(tail);
}

/** Clicks a status bar button, then the menu items named, in order, all with the real pointer. */
async function chooseInStatusMenu(korvane: Korvane, button: 0 | 1, ...labels: string[]): Promise<void> {
  await clickOnScreen(korvane, `.statusbar > button:nth-of-type(${button + 1})`);
  for (const label of labels) {
    await korvane.browser.waitUntil(
      () =>
        korvane.browser.execute(
          (wanted: string) =>
            [...document.querySelectorAll("[role=menu] .label")].some((item) => item.textContent === wanted),
          label,
        ),
      { timeout: 5000, timeoutMsg: `the menu item ${label}` },
    );
    await clickOnScreen(korvane, "[role=menu] .label", label);
  }
}

describe("the status bar's menus on a new document", () => {
  it("open above the bar at a click, close on Escape and leave the keyboard in the text", async () => {
    const korvane = (app = await launchKorvane({ configDir: join(folder, "config") }));
    await waitForEditor(korvane);
    await waitForStatus(korvane, "Plain Text | UTF-8 | LF");
    await clickOnScreen(korvane, ".statusbar > button");
    await korvane.browser.$("[role=menu]").waitForExist({ timeout: 5000 });
    const shown = await korvane.browser.execute(() => {
      const menu = document.querySelector("[role=menu]")!.getBoundingClientRect();
      const bar = document.querySelector(".statusbar")!.getBoundingClientRect();
      const items = [...document.querySelectorAll<HTMLButtonElement>("[role=menu] button")];
      return {
        above: menu.bottom <= bar.top && menu.top >= 0 && menu.right <= window.innerWidth,
        items: items.map((item) => [item.textContent?.trim(), item.disabled]),
      };
    });
    expect(shown).toEqual({
      above: true,
      items: [
        ["Reopen with encoding…", true],
        ["Save with encoding…", false],
      ],
    });
    await korvane.browser.keys("Escape");
    await korvane.browser.$("[role=menu]").waitForExist({ reverse: true, timeout: 5000 });
    await typeInEditor(korvane, "x");
    await waitForTitle(korvane, "* Untitled — korvane");
    expect(await editorText(korvane)).toBe("x");
  });

  it("take a line end chosen with the mouse", async () => {
    const korvane = (app = await launchKorvane({ configDir: join(folder, "config") }));
    await waitForEditor(korvane);
    await chooseInStatusMenu(korvane, 1, "CRLF (Windows)");
    await waitForStatus(korvane, "UTF-8 | CRLF");
    await waitForTitle(korvane, "* Untitled — korvane");
  });
});

describe("a Shift_JIS file with CR LF line ends", () => {
  it("shows its text, is named in the status bar, and is saved without edits as the very same bytes", async () => {
    const { korvane, file } = await openFile("買い物.txt", shoppingNoteSjis);
    expect(await editorText(korvane)).toBe(shoppingNote);
    await waitForStatus(korvane, "Plain Text | Shift_JIS | CRLF");
    await saveAndWait(korvane, file);
    expect(readFileSync(file)).toEqual(shoppingNoteSjis);
    await waitForTitle(korvane, "買い物.txt — korvane");
  });

  it("takes the line end chosen with the mouse as an unsaved change that the next save writes", async () => {
    const { korvane, file } = await openFile("memo.txt", shoppingNoteSjis);
    await chooseInStatusMenu(korvane, 1, "LF (Linux, macOS)");
    await waitForTitle(korvane, "* memo.txt — korvane");
    await waitForStatus(korvane, "Shift_JIS | LF");
    await saveAndWait(korvane, file);
    expect(readFileSync(file)).toEqual(
      Buffer.from(shoppingNoteSjis.toString("hex").replaceAll("0d0a", "0a"), "hex"),
    );
    await waitForTitle(korvane, "memo.txt — korvane");
  });

  it("offers UTF-8 for a typed character Shift_JIS cannot hold, and Yes saves the text as UTF-8", async () => {
    const { korvane, file } = await openFile("memo.txt", shoppingNoteSjis);
    await korvane.browser.keys(["Control", "End"]);
    await typeInEditor(korvane, "ü");
    await pressCtrl(korvane, "s");
    await answerQuestion(korvane, true);
    const asked = (await dialogLog(korvane)).find((dialog) => dialog.kind === "ask");
    expect(asked?.message).toBe(
      "The character “ü” (U+00FC) at line 3, column 1 cannot be saved in Shift_JIS. Nothing was written." +
        "\n\nSave as UTF-8 instead?",
    );
    expect(
      await poll(() => readFileSync(file, "utf8") === `${shoppingNote}ü`.replaceAll("\n", "\r\n"), 10_000),
    ).toBe(true);
    await waitForStatus(korvane, "UTF-8 | CRLF");
    await waitForTitle(korvane, "memo.txt — korvane");
  });
});

describe("reopening with another encoding", () => {
  it("reads the file again in the encoding chosen with the mouse", async () => {
    const { korvane } = await openFile("price.txt", priceLatin9);
    await waitForStatus(korvane, "Windows-1252 | LF");
    expect(await editorText(korvane)).toBe("Prix : 5 ¤ par personne.\n");
    await chooseInStatusMenu(korvane, 0, "Reopen with encoding…", "ISO-8859-15");
    await waitForStatus(korvane, "ISO-8859-15 | LF");
    expect(await editorText(korvane)).toBe("Prix : 5 € par personne.\n");
    await waitForTitle(korvane, "price.txt — korvane");
  });
});

describe("the Open dialog's encoding choice", () => {
  it("reads a Shift_JIS file too short to detect in the encoding chosen beside the file list", async () => {
    const file = join(folder, "short.txt");
    // "テスト" in Shift_JIS: six bytes, which the detector cannot place.
    writeFileSync(file, Buffer.from([0x83, 0x65, 0x83, 0x58, 0x83, 0x67]));
    app = await launchKorvane();
    await waitForEditor(app);
    await pressCtrl(app, "o");
    const dialog = await waitForDialog(app);
    expect(x11("xdotool", ["getwindowname", dialog])).toBe("Open File");
    // The choice as a screen reader reaches it: the list that starts with detection.
    const { DISPLAY: _display, ...environment } = process.env;
    const chosen = execFileSync(
      "/usr/bin/python3",
      [chooseScript, String(app.pid), "Automatically detected", "Shift_JIS"],
      {
        env: environment,
        encoding: "utf8",
      },
    );
    expect(chosen.trim()).toBe("Shift_JIS");
    x11("xdotool", ["windowactivate", "--sync", dialog]);
    typeKeys("ctrl+l", { text: file });
    await pressUntilClosed(app, dialog, "Return");
    await waitForTitle(app, "short.txt — korvane");
    expect(await editorText(app)).toBe("テスト");
    expect(await statusBar(app)).toContain("Shift_JIS");
    const logged = (await dialogLog(app)).find((entry) => entry.kind === "open");
    expect(logged).toMatchObject({ title: "Open File", encodingChoice: "detected", answered: "shown" });
  });
});
