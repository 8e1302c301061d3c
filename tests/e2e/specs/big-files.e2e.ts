// Big documents in the real window: a 100 MB file chosen in the open dialog arrives in the
// editor whole, and the window keeps answering while it is read.

import { createHash } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  clickOnScreen,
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

/** What the editor should hold after opening a file: its size, its ends and a digest of it all. */
interface TextFacts {
  length: number;
  lines: number;
  first: string;
  last: string;
  sha256: string;
}

/**
 * Writes a file of about `megabytes` MB whose lines all differ (a number each, some text beyond
 * Latin-1), so a text cut short, reordered or mangled on the way gives other facts.
 */
function writeNumberedFile(path: string, megabytes: number): TextFacts {
  const lines: string[] = [];
  let bytes = 0;
  for (let number = 1; bytes < megabytes * 1024 * 1024; number++) {
    const line = `${String(number).padStart(8, "0")} café 日本語 the quick brown fox jumps`;
    lines.push(line);
    bytes += Buffer.byteLength(line) + 1;
  }
  lines.push("the last line, without a line break — 終わり");
  const text = lines.join("\n");
  writeFileSync(path, text);
  return {
    length: text.length,
    lines: lines.length,
    first: lines[0]!,
    last: lines.at(-1)!,
    sha256: createHash("sha256").update(text, "utf8").digest("hex"),
  };
}

/** The same facts about the text the editor view holds, taken in the page with its own CodeMirror state. */
function editorFacts(korvane: Korvane): Promise<TextFacts> {
  return korvane.inPage(async () => {
    // EditorView.findFromDOM's own way from the content element to its view.
    const content = document.querySelector(".editor-area .cm-content") as unknown as {
      cmTile: {
        root: {
          view: {
            state: {
              doc: {
                length: number;
                lines: number;
                line(n: number): { text: string };
                iter(): Iterable<string>;
              };
            };
          };
        };
      };
    };
    const doc = content.cmTile.root.view.state.doc;
    const encoder = new TextEncoder();
    const chunks: Uint8Array[] = [];
    let pending = "";
    for (const piece of doc.iter()) {
      pending += piece;
      if (pending.length > 1 << 20) {
        chunks.push(encoder.encode(pending));
        pending = "";
      }
    }
    chunks.push(encoder.encode(pending));
    const whole = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      whole.set(chunk, at);
      at += chunk.length;
    }
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", whole));
    return {
      length: doc.length,
      lines: doc.lines,
      first: doc.line(1).text,
      last: doc.line(doc.lines).text,
      sha256: [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join(""),
    };
  });
}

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
