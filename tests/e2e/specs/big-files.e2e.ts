// Big documents in the real window: a 100 MB file chosen in the open dialog arrives in the
// editor whole, and the window keeps answering while it is read; a big file named at start
// arrives whole and clean however soon the user types; a big paste is saved whole.

import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { editorFacts, writeNumberedFile } from "../support/bigText";
import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  clickOnScreen,
  dialogWindows,
  pressCtrl,
  statusBar,
  waitForEditor,
  waitForTitle,
  windowTitle,
} from "../support/workspace";

let app: Korvane | undefined;
let folder: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-big-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

const maximized = (korvane: Korvane) =>
  x11("xprop", ["-id", korvane.windowId, "_NET_WM_STATE"]).includes("_NET_WM_STATE_MAXIMIZED_HORZ");

describe("a 100 MB file", () => {
  it("opens from the open dialog whole, and the window answers its maximise button while the file is read", async () => {
    const file = join(folder, "big.txt");
    const expected = writeNumberedFile(file, 100);
    app = await launchKorvane({ configDir: join(folder, "config") });
    const korvane = app;
    await waitForEditor(korvane);
    await waitForTitle(korvane, "Untitled — korvane");

    await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "open", value: file });
    await pressCtrl(korvane, "o");
    await clickOnScreen(korvane, '.titlebar button[aria-label="Maximize"]');
    expect(await poll(() => maximized(korvane), 10_000), "the window maximised").toBe(true);
    // The title names the file once its text is in the editor: it still does not.
    expect(windowTitle(korvane), "the open was still under way").toBe("Untitled — korvane");

    expect(await poll(() => windowTitle(korvane) === "big.txt — korvane", 60_000), "the file opened").toBe(
      true,
    );
    expect(await editorFacts(korvane)).toEqual(expected);
  });

  it("shows Opening… in the status bar while it is read, and no longer once its text is shown", async () => {
    const file = join(folder, "big.txt");
    writeNumberedFile(file, 100);
    app = await launchKorvane({ configDir: join(folder, "config") });
    const korvane = app;
    await waitForEditor(korvane);
    // Every text the status bar shows from now on, as the page changes it.
    await korvane.browser.execute(() => {
      const seen: string[] = [];
      (window as unknown as { statusTexts: string[] }).statusTexts = seen;
      const status = document.querySelector(".statusbar")!;
      new MutationObserver(() => seen.push(status.textContent ?? "")).observe(status, {
        subtree: true,
        childList: true,
        characterData: true,
      });
    });

    await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "open", value: file });
    await pressCtrl(korvane, "o");
    expect(await poll(() => windowTitle(korvane) === "big.txt — korvane", 60_000), "the file opened").toBe(
      true,
    );
    expect(
      await poll(async () => (await statusBar(korvane)).startsWith("big.txt | Ln 1, Col 1"), 10_000),
      "the status bar shows the new document",
    ).toBe(true);
    const seen = await korvane.browser.execute(
      () => (window as unknown as { statusTexts: string[] }).statusTexts,
    );
    expect(
      seen.some((text) => text.includes("Opening…")),
      "Opening… was shown",
    ).toBe(true);
    expect(await statusBar(korvane)).not.toContain("Opening…");
  });
});

describe("a 30 MB file named on the command line", () => {
  it("opens whole and unchanged, without a question, while keys are typed from the moment the window appears", async () => {
    const file = join(folder, "big.txt");
    const expected = writeNumberedFile(file, 30);
    app = await launchKorvane({ configDir: join(folder, "config"), args: [file] });
    const korvane = app;
    x11("xdotool", ["windowactivate", "--sync", korvane.windowId]);
    // Typed as a user who does not wait would: once the editor has the keyboard, or the window
    // says the file is still being opened, and all before the file is in.
    await korvane.browser.waitUntil(
      () =>
        korvane.browser.execute(
          () =>
            !!document.activeElement?.closest(".editor-area") || !!document.querySelector(".opening-overlay"),
        ),
      { timeout: 15_000, timeoutMsg: "the window neither took keys nor said it was opening" },
    );
    x11("xdotool", ["type", "--delay", "10", "typed early"]);
    expect(windowTitle(korvane), "the file was still on its way").not.toBe("big.txt — korvane");
    await poll(
      () => windowTitle(korvane) === "big.txt — korvane" || dialogWindows(korvane).length > 0,
      60_000,
    );
    expect(dialogWindows(korvane), "no question was asked").toEqual([]);
    expect(windowTitle(korvane)).toBe("big.txt — korvane");
    expect(await editorFacts(korvane)).toEqual(expected);

    x11("xdotool", ["type", "--delay", "10", "now"]);
    await waitForTitle(korvane, "* big.txt — korvane");
  });
});

describe("a 20 MB paste", () => {
  it("is saved whole: the file holds the very text the editor shows", async () => {
    app = await launchKorvane({ configDir: join(folder, "config") });
    const korvane = app;
    await waitForEditor(korvane);
    await korvane.browser.execute(() => {
      const line = "a pasted line, café 日本語 😀 the quick brown fox jumps over the lazy dog\n";
      const data = new DataTransfer();
      data.setData("text/plain", `${line.repeat(220_000)}the end`);
      const paste = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
      document.querySelector(".editor-area .cm-content")!.dispatchEvent(paste);
    });
    await waitForTitle(korvane, "* Untitled — korvane");
    const file = join(folder, "pasted.txt");
    await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "save", value: file });
    await pressCtrl(korvane, "s");
    expect(await poll(() => windowTitle(korvane) === "pasted.txt — korvane", 60_000), "the save ended").toBe(
      true,
    );
    const shown = await editorFacts(korvane);
    expect([shown.lines, shown.last]).toEqual([220_001, "the end"]);
    expect(createHash("sha256").update(readFileSync(file)).digest("hex")).toBe(shown.sha256);
  });
});
