// The open file changed by another program while the real window shows it: read again when
// the document is clean (once the file has settled), a bar inside the window when it holds
// unsaved edits, a question (never a silent overwrite) when a save finds a change, Compare to
// take the other program's changes chunk by chunk, a removed file written back by the next
// save, and a file moved away and back taken as it was. Questions are answered through the
// dialogs' automation seam and read back from its log, or as a user answers the real dialog.

import {
  appendFileSync,
  lstatSync,
  mkdtempSync,
  readFileSync,
  renameSync,
  rmSync,
  symlinkSync,
  truncateSync,
  unlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import { buildWindowShooter, shootWindow } from "../support/windowShot";
import {
  button,
  dialogLog,
  editorText,
  pressCtrl,
  pressUntilClosed,
  statusBar,
  typeInEditor,
  waitForDialog,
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

/** The question a save over a changed file asks, by its buttons' places: Overwrite, Compare, Cancel. */
const saveOverChange = { overwrite: 0, compare: 1, cancel: 2 };

/** Queues the answer to the next question with named buttons. */
async function queueChoice(korvane: Korvane, index: number): Promise<void> {
  await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "choose", value: index });
}

/** Waits until `count` questions have been asked, and answers their texts. */
async function questionsAsked(korvane: Korvane, count: number): Promise<(string | undefined)[]> {
  let asked: (string | undefined)[] = [];
  await poll(async () => {
    asked = (await dialogLog(korvane))
      .filter((dialog) => dialog.kind === "ask" || dialog.kind === "choose")
      .map((dialog) => dialog.message);
    return asked.length >= count;
  }, 15_000);
  expect(asked).toHaveLength(count);
  return asked;
}

/** What the bar inside the window says, or null while it is not shown. */
function barText(korvane: Korvane): Promise<string | null> {
  return korvane.browser.execute(() => document.querySelector(".disk-change-bar")?.textContent ?? null);
}

/** Waits until the bar shows that the file changed under unsaved edits. */
async function waitForBar(korvane: Korvane): Promise<void> {
  const shown = await poll(async () => (await barText(korvane)) !== null, 15_000);
  expect(shown, "the bar showed").toBe(true);
  expect(await barText(korvane)).toContain(
    "notes.txt has changed on disk, and you have unsaved changes here.",
  );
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

  it("while it holds unsaved edits: a bar inside the window, no question; Keep my version keeps both", async () => {
    const korvane = await startOnFile();
    await edit(korvane, "mine ");
    appendFileSync(file, "theirs\n");

    await waitForBar(korvane);
    expect(await dialogLog(korvane)).toEqual([]);
    await (await button(korvane, "Keep my version")).click();
    expect(await poll(async () => (await barText(korvane)) === null, 5_000)).toBe(true);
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
    symlinkSync(other, join(folder, "link.tmp"));
    renameSync(join(folder, "link.tmp"), file);
    await waitForBar(korvane);

    await queueChoice(korvane, saveOverChange.cancel);
    await pressCtrl(korvane, "s");
    const asked = await questionsAsked(korvane, 1);
    expect(asked[0]).toBe(overwriteQuestion);
    expect(readFileSync(other, "utf8")).toBe("other file\n");
    expect(lstatSync(file).isSymbolicLink()).toBe(true);
    expect(windowTitle(korvane)).toBe("* notes.txt — korvane");
  });
});

describe("another program rewrites the file in two steps", () => {
  it("truncated, then written 120 ms later: the window ends on the written text, and a save keeps it", async () => {
    const theirs = Array.from(
      { length: 460 },
      (_, line) => `their line ${String(line).padStart(4, "0")} ok\n`,
    ).join("");
    expect(theirs.length).toBeGreaterThan(8_600);
    const korvane = await startOnFile();
    truncateSync(file, 0);
    // The other program's own pause between its two steps.
    await new Promise((resolve) => setTimeout(resolve, 120));
    writeFileSync(file, theirs);

    // The editor draws only the lines in view: the status bar's count and the first line tell the text.
    const shown = async () =>
      Number((/([\d,.\s]+) chars/.exec(await statusBar(korvane))?.[1] ?? "").replace(/\D/g, "")) ===
        theirs.length && (await editorText(korvane)).startsWith("their line 0000 ok\n");
    expect(await poll(shown, 15_000), "the written text shown").toBe(true);
    expect(windowTitle(korvane)).toBe("notes.txt — korvane");
    await typeInEditor(korvane, "mine ");
    await waitForTitle(korvane, "* notes.txt — korvane");
    await pressCtrl(korvane, "s");
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe(`mine ${theirs}`);
  });
});

describe("the bar for a file changed under unsaved edits", () => {
  it("a burst of rewrites shows one bar and asks nothing; Reload takes the last of them", async () => {
    const korvane = await startOnFile();
    await edit(korvane, "mine ");
    for (const text of ["first\n", "second\n", "third\n"]) {
      writeFileSync(file, text);
      await waitForBar(korvane);
    }
    expect(await korvane.browser.execute(() => document.querySelectorAll(".disk-change-bar").length)).toBe(1);
    expect(await dialogLog(korvane)).toEqual([]);

    await (await button(korvane, "Reload")).click();
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(await editorText(korvane)).toBe("third\n");
    expect(await barText(korvane)).toBeNull();
  });

  it("after Keep my version, Ctrl+S asks Overwrite, Compare or Cancel in the real dialog; Alt+O writes over", async () => {
    const korvane = await startOnFile();
    await edit(korvane, "mine ");
    writeFileSync(file, "theirs\n");
    await waitForBar(korvane);
    await (await button(korvane, "Keep my version")).click();
    await waitForEditor(korvane);

    await pressCtrl(korvane, "s");
    const question = await waitForDialog(korvane);
    expect((await dialogLog(korvane)).at(-1)).toMatchObject({
      kind: "choose",
      message: overwriteQuestion,
      buttons: ["_Overwrite", "Co_mpare", "_Cancel"],
    });
    await pressUntilClosed(korvane, question, "alt+o");
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe("mine one\n");
  });
});

describe("Compare", () => {
  /** Five lines, so that changes to the first, the third and after the last are chunks of their own. */
  const five = "one\ntwo\nthree\nfour\nfive\n";
  let shooter = "";

  beforeAll(() => {
    shooter = buildWindowShooter(mkdtempSync(join(tmpdir(), "korvane-shots-")));
  });

  it("shows the file beside the text; chunks are taken with the keyboard and the mouse, and the result saved", async () => {
    writeFileSync(file, five);
    const korvane = await startOnFile();
    await edit(korvane, "mine ");
    writeFileSync(file, "one\ntwo\nTHREE\nfour\nfive\nsix\n");
    await waitForBar(korvane);
    shootWindow(korvane, shooter, "window-disk-change-bar.png");

    await (await button(korvane, "Compare")).click();
    const sides = () =>
      korvane.browser.execute(() =>
        [...document.querySelectorAll(".compare .cm-mergeView .cm-content")].map((side) =>
          [...side.querySelectorAll(".cm-line")].map((line) => line.textContent).join("\n"),
        ),
      );
    expect(await poll(async () => (await sides()).length === 2, 15_000), "the compare view showed").toBe(
      true,
    );
    expect(await sides()).toEqual(["one\ntwo\nTHREE\nfour\nfive\nsix\n", `mine ${five}`]);
    shootWindow(korvane, shooter, "window-compare.png");

    // The keyboard: to the next change, and take it from the file.
    await korvane.browser.keys(["Alt", "ArrowDown"]);
    await korvane.browser.keys(["Alt", "ArrowLeft"]);
    expect(await poll(async () => (await sides())[1] === "mine one\ntwo\nTHREE\nfour\nfive\n", 5_000)).toBe(
      true,
    );
    // The mouse: the arrow beside the last change.
    await korvane.browser.$(".compare .cm-merge-revert button:last-child").click();
    expect(
      await poll(async () => (await sides())[1] === "mine one\ntwo\nTHREE\nfour\nfive\nsix\n", 5_000),
    ).toBe(true);

    await (await button(korvane, "Save this version")).click();
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe("mine one\ntwo\nTHREE\nfour\nfive\nsix\n");
    expect(await editorText(korvane)).toBe("mine one\ntwo\nTHREE\nfour\nfive\nsix\n");
    expect(await barText(korvane)).toBeNull();
  });

  it("Escape goes back to the text with what was taken, unsaved, and the file untouched", async () => {
    writeFileSync(file, five);
    const korvane = await startOnFile();
    await edit(korvane, "mine ");
    writeFileSync(file, `${five}six\n`);
    await waitForBar(korvane);
    await (await button(korvane, "Compare")).click();
    await korvane.browser.waitUntil(
      () => korvane.browser.execute(() => !!document.querySelector(".compare .cm-merge-revert button")),
      {
        timeout: 15_000,
      },
    );
    await korvane.browser.$(".compare .cm-merge-revert button:last-child").click();
    await korvane.browser.keys("Escape");
    expect(await poll(async () => (await editorText(korvane)) === `mine ${five}six\n`, 5_000)).toBe(true);
    expect(windowTitle(korvane)).toBe("* notes.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe(`${five}six\n`);
  });
});
