// The host's copy of the open document in the real program: a save writes what the editor
// shows, taken from the copy the editor's changes kept current; a crash of the page's web
// process in the middle of typing brings the latest text back, and one just after a save brings
// the saved file back as it is on disk, with the cursor where it was.

import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { editorFacts, writeNumberedFile } from "../support/bigText";
import { killWebProcess, launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import { pressCtrl, typeInEditor, waitForEditor, waitForTitle, windowTitle } from "../support/workspace";

let app: Korvane | undefined;
let folder: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-host-document-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

/** Starts the program on `file`, named on its command line, and waits until its text is shown. */
async function startOn(file: string, title: string): Promise<Korvane> {
  app = await launchKorvane({ configDir: join(folder, "config"), args: [file] });
  await waitForEditor(app);
  expect(await poll(() => windowTitle(app!) === title, 60_000), "the file opened").toBe(true);
  return app;
}

/** Sets the title aside, so that its return shows the page loaded again, then kills the page's web process. */
async function crashPage(korvane: Korvane): Promise<void> {
  await korvane.invoke("shell:window.set_title", { title: "before the page died" });
  killWebProcess(korvane);
}

/** Ctrl+S pressed on the window as a user does: the WebDriver session died with the old page. */
function saveFromKeyboard(korvane: Korvane): void {
  x11("xdotool", ["windowactivate", "--sync", korvane.windowId]);
  x11("xdotool", ["key", "--clearmodifiers", "ctrl+s"]);
}

describe("the host's copy of the document", () => {
  it("saves a 50 MB document typed into at both ends with the very text the editor holds", async () => {
    const file = join(folder, "big.txt");
    writeNumberedFile(file, 50);
    const korvane = await startOn(file, "big.txt — korvane");
    await typeInEditor(korvane, "at the start\n");
    await pressCtrl(korvane, "End");
    await typeInEditor(korvane, "\nat the end");
    await waitForTitle(korvane, "* big.txt — korvane");
    await pressCtrl(korvane, "s");
    expect(await poll(() => windowTitle(korvane) === "big.txt — korvane", 60_000), "the save ended").toBe(
      true,
    );

    const shown = await editorFacts(korvane);
    expect(shown.first).toBe("at the start");
    expect(shown.last.endsWith("at the end")).toBe(true);
    expect(createHash("sha256").update(readFileSync(file)).digest("hex")).toBe(shown.sha256);
  });

  it("brings back the latest text after the page's process died in the middle of typing", async () => {
    const notes = join(folder, "notes.txt");
    writeFileSync(notes, "base");
    const korvane = await startOn(notes, "notes.txt — korvane");
    await typeInEditor(korvane, "typed without a pause ");
    await crashPage(korvane);
    await waitForTitle(korvane, "* notes.txt — korvane");
    saveFromKeyboard(korvane);
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(readFileSync(notes, "utf8")).toBe("typed without a pause base");
  });

  it("brings a saved document back as its file, clean, with the cursor where it was, after the page's process died", async () => {
    const notes = join(folder, "notes.txt");
    writeFileSync(notes, "base");
    const korvane = await startOn(notes, "notes.txt — korvane");
    await typeInEditor(korvane, "saved ");
    await pressCtrl(korvane, "s");
    await waitForTitle(korvane, "notes.txt — korvane");
    await crashPage(korvane);
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(readFileSync(notes, "utf8")).toBe("saved base");
    x11("xdotool", ["windowactivate", "--sync", korvane.windowId]);
    x11("xdotool", ["type", "--delay", "20", "again "]);
    await waitForTitle(korvane, "* notes.txt — korvane");
    saveFromKeyboard(korvane);
    await waitForTitle(korvane, "notes.txt — korvane");
    expect(readFileSync(notes, "utf8")).toBe("saved again base");
  });
});
