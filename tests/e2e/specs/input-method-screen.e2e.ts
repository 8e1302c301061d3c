// Typing under GTK's XIM input module, which GTK picks by itself under a Japanese, Korean,
// Chinese or Thai locale and which XIM-based input methods ask for: the typed text has to reach
// the screen, not only the document (docs/input-methods.md).

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { buildGtkHelper, onScreen } from "../support/panels";
import { poll } from "../support/processes.mjs";
import { editorText, typeKeys, waitForEditor } from "../support/workspace";

let app: Korvane | undefined;
let folder: string;
let shooter: string;
let counter: string;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-xim-"));
  shooter = buildGtkHelper(folder, "window_shot");
  counter = buildGtkHelper(folder, "changed_pixels");
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
});

const japanese = { LANG: "ja_JP.UTF-8", LC_ALL: "ja_JP.UTF-8" };

/** The screen's picture of the editor's top left, where typed text on the first line appears. */
async function shootEditorTop(korvane: Korvane, name: string): Promise<string> {
  const content = await korvane.browser.execute(() => {
    const rect = document.querySelector(".editor-area .cm-content")!.getBoundingClientRect();
    return { x: rect.x, y: rect.y };
  });
  const corner = onScreen(korvane, content);
  const file = join(folder, name);
  x11(shooter, [corner.x, corner.y, 400, 60].map((n) => String(Math.round(n))).concat(file));
  return file;
}

describe("typing under GTK's XIM input module", () => {
  // With no XIM server running (XMODIFIERS unset) Xlib's own input method serves XIM.
  it.each([
    {
      setup: "a Japanese locale and no GTK_IM_MODULE",
      env: japanese,
      unsetEnv: ["GTK_IM_MODULE", "XMODIFIERS"],
    },
    { setup: "GTK_IM_MODULE=xim", env: { ...japanese, GTK_IM_MODULE: "xim" }, unsetEnv: ["XMODIFIERS"] },
  ])("$setup: the typed text reaches the screen", async ({ env, unsetEnv }) => {
    const korvane = (app = await launchKorvane({ env, unsetEnv }));
    await waitForEditor(korvane);
    // The interface follows the locale: the program runs under the Japanese one.
    expect(await (await korvane.browser.$(".statusbar")).getText()).toContain("行");
    x11("xdotool", ["windowactivate", "--sync", korvane.windowId]);
    const before = await shootEditorTop(korvane, "before.png");

    typeKeys({ text: "repainted" });
    await korvane.browser.waitUntil(async () => (await editorText(korvane)) === "repainted", {
      timeout: 10_000,
      timeoutMsg: "the typed text did not reach the document",
    });

    // Nine letters change hundreds of pixels; the caret alone, blinking, a few dozen.
    let changed = 0;
    await poll(async () => {
      const after = await shootEditorTop(korvane, "after.png");
      changed = Number(x11(counter, [before, after]));
      return changed > 300;
    }, 10_000);
    expect(changed, "pixels of the editor's first line that changed on the screen").toBeGreaterThan(300);
  });
});
