// Files as the user handles them in the real window: typing and saving through the save dialog,
// opening by the dialog and by a recent entry, the unsaved-changes question before a document
// is replaced, and what a failed save or open leaves behind. Real GTK dialogs, answered with
// the keyboard; real files in a temporary folder; the real settings file.

import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  answerQuestion,
  button,
  chooseInOpenDialog,
  chooseInSaveDialog,
  clickOnScreen,
  dialogLog,
  dialogWindows,
  dismissErrorBox,
  editorText,
  openRecentEntry,
  pressCtrl,
  statusBar,
  typeInEditor,
  typeKeys,
  waitForEditor,
  waitForTitle,
  windowTitle,
  writeSettings,
} from "../support/workspace";

let app: Korvane | undefined;
let folder: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-files-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  chmodSync(folder, 0o700);
  rmSync(folder, { recursive: true, force: true });
});

/** Starts the program with `settings` in its settings file, once the editor has the keyboard. */
async function start(settings?: Record<string, unknown>): Promise<Korvane> {
  const configDir = join(folder, "config");
  if (settings) writeSettings(configDir, settings);
  app = await launchKorvane({ configDir });
  await waitForEditor(app);
  return app;
}

const recentFiles = async (korvane: Korvane) =>
  (
    JSON.parse(readFileSync(join(korvane.configDir, "com.korvane.app", "settings.json"), "utf8")) as {
      recentFiles: string[];
    }
  ).recentFiles;

describe("saving", () => {
  it("Ctrl+S on an untitled document asks where, writes the typed text there and drops the * from the title", async () => {
    const korvane = await start();
    await waitForTitle(korvane, "Untitled — korvane");
    await typeInEditor(korvane, "first line\nsecond line");
    await waitForTitle(korvane, "* Untitled — korvane");

    const target = join(folder, "saved notes.txt");
    await pressCtrl(korvane, "s");
    await chooseInSaveDialog(korvane, target);
    expect(await poll(() => existsSync(target), 10_000)).toBe(true);
    await waitForTitle(korvane, "saved notes.txt — korvane");
    expect(readFileSync(target, "utf8")).toBe("first line\nsecond line");
    expect(await korvane.browser.execute(() => document.querySelector(".titlebar .title")?.textContent)).toBe(
      "saved notes.txt — korvane",
    );
    // Save As of an untitled document adds nothing to the recent list.
    expect(existsSync(join(korvane.configDir, "com.korvane.app", "settings.json"))).toBe(false);
  });

  it("a file with CR LF line ends typed in and saved keeps CR LF, also on the typed line", async () => {
    const file = join(folder, "windows.txt");
    writeFileSync(file, "one\r\ntwo\r\nthree\r\n");
    const korvane = await start({ recentFiles: [file] });
    await openRecentEntry(korvane, "windows.txt");
    await waitForTitle(korvane, "windows.txt — korvane");
    await korvane.browser.keys(["Control", "End"]);
    await typeInEditor(korvane, "four\n");
    await pressCtrl(korvane, "s");
    expect(await poll(() => readFileSync(file, "utf8") === "one\r\ntwo\r\nthree\r\nfour\r\n", 10_000)).toBe(
      true,
    );
    await waitForTitle(korvane, "windows.txt — korvane");
  });

  it("a save that fails shows the error box and keeps the * and the Save button's unsaved colour", async () => {
    // A folder nobody may write in; root passes every permission check, so it gets one that takes no new files.
    const readOnly = process.getuid?.() === 0 ? "/proc" : join(folder, "read-only");
    if (readOnly !== "/proc") {
      mkdirSync(readOnly);
      chmodSync(readOnly, 0o555);
    }
    const korvane = await start();
    await typeInEditor(korvane, "keep me");
    const saveColour = () =>
      korvane.browser.execute(() => {
        const save = [...document.querySelectorAll(".toolbar button")].find(
          (b) => b.textContent?.trim() === "Save",
        );
        return [
          getComputedStyle(save!).color,
          getComputedStyle(document.documentElement).getPropertyValue("--editor-cursor-color"),
        ];
      });
    await pressCtrl(korvane, "s");
    await chooseInSaveDialog(korvane, join(readOnly, "refused.txt"));
    await dismissErrorBox(korvane, /^Failed to save file:\n.+\(os error \d+\)$/);
    expect(windowTitle(korvane)).toBe("* Untitled — korvane");
    const [colour, cursorColour] = await saveColour();
    expect(colour).toBe(hexToRgb(cursorColour!.trim()));
    expect(await editorText(korvane)).toBe("keep me");
  });

  it("a save under a file-size limit below the document's size ends in the error box, still unsaved", async () => {
    const file = join(folder, "two megabytes.txt");
    const old = "x".repeat(2 * 1024 * 1024);
    writeFileSync(file, old);
    const korvane = await start({ recentFiles: [file] });
    await openRecentEntry(korvane, "two megabytes.txt");
    await waitForTitle(korvane, "two megabytes.txt — korvane");
    await typeInEditor(korvane, "y");
    await waitForTitle(korvane, "* two megabytes.txt — korvane");
    // A 1 MiB file-size limit on the program and its web processes, as `ulimit -f 1024` before
    // the start sets it. The save's message carries no text (the program writes its own copy of
    // the document), so it arrives; the write of 2 MB is what the limit refuses.
    const children = execFileSync("pgrep", ["-P", String(korvane.pid)], { encoding: "utf8" })
      .trim()
      .split("\n");
    for (const pid of [String(korvane.pid), ...children]) {
      execFileSync("prlimit", [`--pid=${pid}`, "--fsize=1048576"]);
    }
    // An X key, not WebDriver's: WebDriver waits for the web process to take the key.
    typeKeys("ctrl+s");
    expect(await poll(() => dialogWindows(korvane).length > 0, 60_000), "the error box came").toBe(true);
    await dismissErrorBox(korvane, /^Failed to save file:\n.*File too large \(os error 27\)$/);
    expect(windowTitle(korvane)).toBe("* two megabytes.txt — korvane");
    expect(await statusBar(korvane)).not.toContain("Saving");
    expect(readFileSync(file, "utf8") === old, "the file kept its old text").toBe(true);
  });
});

describe("opening", () => {
  it("Ctrl+O on a clean document shows the open dialog and opens the chosen file, on top of the recent list", async () => {
    const file = join(folder, "chosen.md");
    writeFileSync(file, "# chosen\n\nbody");
    const korvane = await start({ recentFiles: ["/elsewhere/old.txt"] });
    await pressCtrl(korvane, "o");
    await chooseInOpenDialog(korvane, file);
    await waitForTitle(korvane, "chosen.md — korvane");
    expect(await editorText(korvane)).toBe("# chosen\n\nbody");
    expect(await recentFiles(korvane)).toEqual([file, "/elsewhere/old.txt"]);
    expect((await dialogLog(korvane)).filter((dialog) => dialog.kind === "ask")).toEqual([]);
    // The new view has the keyboard: typing goes into the opened text.
    await typeInEditor(korvane, "X");
    await waitForTitle(korvane, "* chosen.md — korvane");
  });

  it("a recent entry opens its file", async () => {
    const file = join(folder, "again.txt");
    writeFileSync(file, "from the list");
    const korvane = await start({ recentFiles: ["/x/first.txt", file] });
    await openRecentEntry(korvane, "again.txt");
    await waitForTitle(korvane, "again.txt — korvane");
    expect(await editorText(korvane)).toBe("from the list");
    expect(await recentFiles(korvane)).toEqual([file, "/x/first.txt"]);
  });

  it("a click beside the open recent list only closes it: the editor keeps the keyboard", async () => {
    const korvane = await start({ recentFiles: ["/x/first.txt"] });
    await (await button(korvane, "Recent")).click();
    await korvane.browser.$(".recent-dropdown").waitForExist({ timeout: 5000 });
    // The real pointer, over the editor in the middle of the window, where the layer lies above it.
    await clickOnScreen(korvane, ".click-away");
    await korvane.browser.$(".recent-dropdown").waitForExist({ reverse: true, timeout: 5000 });
    await typeInEditor(korvane, "kept");
    await waitForTitle(korvane, "* Untitled — korvane");
    expect(await editorText(korvane)).toBe("kept");
    expect(await recentFiles(korvane)).toEqual(["/x/first.txt"]);
  });

  it("a name holding a right-to-left override shows it instead of reversing the title, and a Hebrew name is isolated", async () => {
    const korvane = await start();
    const names: [string, string][] = [
      ["invoice\u202Eexe.txt", "invoice<U+202E>exe.txt"],
      ["שלום.txt", "\u2068שלום.txt\u2069"],
    ];
    for (const [name, shown] of names) {
      const file = join(folder, name);
      writeFileSync(file, "text");
      await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "open", value: file });
      await pressCtrl(korvane, "o");
      await waitForTitle(korvane, `${shown} — korvane`);
      expect(x11("xprop", ["-id", korvane.windowId, "_NET_WM_NAME"])).toBe(
        `_NET_WM_NAME(UTF8_STRING) = "${shown} — korvane"`,
      );
      expect(
        await korvane.browser.execute(() =>
          [".titlebar .title", ".toolbar .file-name"].map((selector) =>
            document.querySelector(selector)?.textContent?.trim(),
          ),
        ),
      ).toEqual([`${shown} — korvane`, shown]);
    }
    await (await button(korvane, "Recent")).click();
    await korvane.browser.$(".recent-dropdown").waitForExist({ timeout: 5000 });
    expect(
      await korvane.browser.execute(() =>
        [...document.querySelectorAll(".recent-dropdown .entry .name")].map((entry) => entry.textContent),
      ),
    ).toEqual(names.map(([, shown]) => shown).reverse());
  });

  it("a file that cannot be read shows the error box and changes nothing", async () => {
    // Every byte value four times over: not UTF-8, and nothing the encoding guess names.
    const bad = join(folder, "binary.dat");
    writeFileSync(bad, Buffer.from(Array.from({ length: 1024 }, (_, index) => index % 256)));
    const korvane = await start({ recentFiles: [bad] });
    await typeInEditor(korvane, "mine");
    await pressCtrl(korvane, "o");
    await answerQuestion(korvane, true);
    await chooseInOpenDialog(korvane, bad);
    await dismissErrorBox(
      korvane,
      "Failed to open file:\nNot a text file in an encoding korvane reads (binary data or an unknown encoding)",
    );
    expect(windowTitle(korvane)).toBe("* Untitled — korvane");
    expect(await editorText(korvane)).toBe("mine");
    expect(await recentFiles(korvane)).toEqual([bad]);
  });
});

describe("what cannot be opened", () => {
  it("a pipe chosen in the open dialog gives the error box, and the window keeps answering", async () => {
    const pipe = join(folder, "a pipe");
    execFileSync("mkfifo", [pipe]);
    const korvane = await start();
    await pressCtrl(korvane, "o");
    await chooseInOpenDialog(korvane, pipe);
    await dismissErrorBox(korvane, "Failed to open file:\nNot a regular file");
    expect(windowTitle(korvane)).toBe("Untitled — korvane");
    await typeInEditor(korvane, "still typing");
    await waitForTitle(korvane, "* Untitled — korvane");
    expect(await editorText(korvane)).toBe("still typing");
  });

  it("a folder from the recent list gives the error box and stays in the list", async () => {
    // The open dialog itself steps into a folder instead of choosing it, so the folder comes
    // from the recent list, as it does when a file there was replaced by a folder.
    const korvane = await start({ recentFiles: [folder] });
    await openRecentEntry(korvane, folder.split("/").at(-1)!);
    await dismissErrorBox(korvane, "Failed to open file:\nIs a directory (os error 21)");
    expect(windowTitle(korvane)).toBe("Untitled — korvane");
    expect(await recentFiles(korvane)).toEqual([folder]);
    await typeInEditor(korvane, "ok");
    await waitForTitle(korvane, "* Untitled — korvane");
  });
});

describe("a document with unsaved changes", () => {
  const replacements: [string, (korvane: Korvane, file: string) => Promise<void>][] = [
    ["New", (korvane) => button(korvane, "New").click()],
    ["Ctrl+N", (korvane) => pressCtrl(korvane, "n")],
    ["Open", (korvane) => button(korvane, "Open").click()],
    ["a recent entry", (korvane) => openRecentEntry(korvane, "other.txt")],
  ];

  it.each(replacements)("asks before %s replaces it, and No changes nothing", async (_what, replace) => {
    const other = join(folder, "other.txt");
    writeFileSync(other, "other text");
    const korvane = await start({ recentFiles: [other] });
    await typeInEditor(korvane, "unsaved work");
    await replace(korvane, other);
    await answerQuestion(korvane, false);
    const [question] = await dialogLog(korvane);
    expect(question).toMatchObject({
      kind: "ask",
      title: "korvane",
      message: "You have unsaved changes. Continue?",
      type: "warning",
    });
    // No file dialog follows a No.
    expect(await poll(() => dialogWindows(korvane).length > 0, 1500)).toBe(false);
    expect((await dialogLog(korvane)).map((dialog) => dialog.kind)).toEqual(["ask"]);
    expect(windowTitle(korvane)).toBe("* Untitled — korvane");
    expect(await editorText(korvane)).toBe("unsaved work");
  });

  it("New answered Yes gives an empty untitled document", async () => {
    const korvane = await start();
    await typeInEditor(korvane, "throw away");
    await pressCtrl(korvane, "n");
    await answerQuestion(korvane, true);
    await waitForTitle(korvane, "Untitled — korvane");
    expect(await editorText(korvane)).toBe("");
  });
});

function hexToRgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}
