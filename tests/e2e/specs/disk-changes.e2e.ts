// The open file changed by another program while the real window shows it: read again when
// the document is clean, a question (never a silent overwrite or reload) when it holds unsaved
// edits or when a save finds a change, a removed file written back by the next save, and a
// file moved away and back taken as it was. Questions are answered through the dialogs'
// automation seam and read back from its log.

import {
  appendFileSync,
  lstatSync,
  mkdtempSync,
  readFileSync,
  renameSync,
  rmSync,
  symlinkSync,
  unlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  dialogLog,
  editorText,
  pressCtrl,
  statusBar,
  typeInEditor,
  waitForEditor,
  waitForTitle,
  windowTitle,
} from "../support/workspace";

let app: Korvane | undefined;
let folder: string;
let file: string;

const overwriteQuestion = "The file has changed on disk since it was opened. Overwrite it with your version?";

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-disk-"));
  file = join(folder, "notes.txt");
  writeFileSync(file, "one\n");
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

/** Starts the program on `file`, once its text is shown and the editor has the keyboard. */
async function startOnFile(): Promise<Korvane> {
  app = await launchKorvane({ args: [file], configDir: join(folder, "config") });
  await waitForTitle(app, "notes.txt — korvane");
  await waitForEditor(app);
  return app;
}

/** Types into the document and waits until the title shows it unsaved. */
async function edit(korvane: Korvane, text: string): Promise<void> {
  await typeInEditor(korvane, text);
  await waitForTitle(korvane, "* notes.txt — korvane");
}

/** Answers the next two Yes/No questions with No: neither overwrite nor reload. */
async function answerKeepBoth(korvane: Korvane): Promise<void> {
  for (let question = 0; question < 2; question++) {
    await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "ask", value: false });
  }
}

/** Waits until `count` questions have been asked, and answers their texts. */
async function questionsAsked(korvane: Korvane, count: number): Promise<(string | undefined)[]> {
  let asked: (string | undefined)[] = [];
  await poll(async () => {
    asked = (await dialogLog(korvane))
      .filter((dialog) => dialog.kind === "ask")
      .map((dialog) => dialog.message);
    return asked.length >= count;
  }, 15_000);
  expect(asked).toHaveLength(count);
  return asked;
}

describe("another program changes the open file", () => {
  it("while the document is clean: the window shows the new text at the same line and says it was reloaded", async () => {
    writeFileSync(file, "one\ntwo\nthree\n");
    const korvane = await startOnFile();
    // One key at a time: the driver drops repeated keys sent together.
    for (let line = 1; line < 3; line++) await korvane.browser.keys("ArrowDown");
    expect(await poll(async () => (await statusBar(korvane)).includes("Ln 3, Col 1"), 5_000)).toBe(true);
    appendFileSync(file, "four\n");
    expect(await poll(async () => (await editorText(korvane)) === "one\ntwo\nthree\nfour\n", 15_000)).toBe(
      true,
    );
    expect(await poll(async () => (await statusBar(korvane)).includes("Ln 3, Col 1"), 5_000)).toBe(true);
    expect(await statusBar(korvane)).toContain("Reloaded: changed on disk");
    expect(windowTitle(korvane)).toBe("notes.txt — korvane");
  });

  it("while it holds unsaved edits: asks, and Cancel keeps both the file's text and the edits", async () => {
    const korvane = await startOnFile();
    await edit(korvane, "mine ");
    await answerKeepBoth(korvane);
    appendFileSync(file, "theirs\n");

    const asked = await questionsAsked(korvane, 2);
    expect(asked[0]).toBe(overwriteQuestion);
    expect(readFileSync(file, "utf8")).toBe("one\ntheirs\n");
    expect(await editorText(korvane)).toBe("mine one\n");
    expect(windowTitle(korvane)).toBe("* notes.txt — korvane");
  });
});

describe("another program removes the open file", () => {
  it("the title says so, and Ctrl+S writes the text back at its path", async () => {
    const korvane = await startOnFile();
    unlinkSync(file);
    await waitForTitle(korvane, "* notes.txt (deleted) — korvane");
    expect(await editorText(korvane)).toBe("one\n");

    await pressCtrl(korvane, "s");
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe("one\n");
  });
});

describe("another program moves the open file away and back", () => {
  it("the title loses (deleted) and the document is clean again, with nothing typed meanwhile", async () => {
    const korvane = await startOnFile();
    const away = join(folder, "notes.moved");
    renameSync(file, away);
    await waitForTitle(korvane, "* notes.txt (deleted) — korvane");
    renameSync(away, file);
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(await editorText(korvane)).toBe("one\n");
  });
});

describe("a symbolic link put in place of the open file", () => {
  it("Ctrl+S asks instead of writing through the link", async () => {
    const korvane = await startOnFile();
    await edit(korvane, "mine ");
    const other = join(folder, "other.txt");
    writeFileSync(other, "other file\n");
    // The link is put in place by a rename, as a program replacing the file would do.
    await answerKeepBoth(korvane);
    symlinkSync(other, join(folder, "link.tmp"));
    renameSync(join(folder, "link.tmp"), file);
    await questionsAsked(korvane, 2);

    await answerKeepBoth(korvane);
    await pressCtrl(korvane, "s");
    const asked = await questionsAsked(korvane, 4);
    expect(asked[2]).toBe(overwriteQuestion);
    expect(readFileSync(other, "utf8")).toBe("other file\n");
    expect(lstatSync(file).isSymbolicLink()).toBe(true);
    expect(windowTitle(korvane)).toBe("* notes.txt — korvane");
  });
});
