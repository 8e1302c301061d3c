// Composing Japanese with a real input method, ibus with Anthy, as a Japanese user types: romaji
// become hiragana while composing, Return commits them into the document, Escape drops the
// composition and leaves the document as it was. Both through ibus's own GTK module and through
// its XIM server, which GTK's XIM module talks to (docs/input-methods.md).

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { startIbus, type Ibus } from "../support/ibus";
import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { buildGtkHelper, shootWindow } from "../support/panels";
import { editorText, typeKeys, waitForEditor, waitForTitle } from "../support/workspace";

let app: Korvane | undefined;
let ibus: Ibus | undefined;
let folder: string;
let shooter: string;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-ibus-"));
  shooter = buildGtkHelper(folder, "window_shot");
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
  await ibus?.end();
  ibus = undefined;
});

const japanese = { LANG: "ja_JP.UTF-8", LC_ALL: "ja_JP.UTF-8" };

const setups: { setup: string; xim: boolean; env: Record<string, string>; unsetEnv: string[] }[] = [
  { setup: "GTK_IM_MODULE=ibus", xim: false, env: { GTK_IM_MODULE: "ibus" }, unsetEnv: ["XMODIFIERS"] },
  {
    setup: "ibus's XIM server",
    xim: true,
    env: { GTK_IM_MODULE: "xim", XMODIFIERS: "@im=ibus" },
    unsetEnv: [],
  },
];

/** Starts ibus (`xim`: with its XIM server) and the program on it, the editor under the keyboard. */
async function startComposing(name: string, setup: (typeof setups)[number]): Promise<Korvane> {
  ibus = await startIbus(join(folder, name), { xim: setup.xim });
  const korvane = (app = await launchKorvane({
    env: { ...japanese, ...setup.env, IBUS_ADDRESS: ibus.address },
    unsetEnv: setup.unsetEnv,
  }));
  await waitForEditor(korvane);
  x11("xdotool", ["windowactivate", "--sync", korvane.windowId]);
  // Anthy starts in Latin input; Ctrl+J turns Japanese input on.
  typeKeys("ctrl+j", { text: "aiueo" });
  await korvane.browser.waitUntil(async () => (await editorText(korvane)) === "あいうえお", {
    timeout: 15_000,
    timeoutMsg: "the romaji did not become hiragana in the editor",
  });
  return korvane;
}

describe.each(setups)("composing with ibus and Anthy, $setup", (setup) => {
  it("Return commits the composed text into the document", async () => {
    const korvane = await startComposing(`commit-${setup.xim}`, setup);
    typeKeys("Return");
    // The input method takes the Return that commits: no new line follows the text.
    await waitForTitle(korvane, "* 無題 — korvane");
    // Back in Latin input a key goes straight to the document, after the committed text.
    typeKeys("ctrl+j", { text: "x" });
    await korvane.browser.waitUntil(async () => (await editorText(korvane)) === "あいうえおx", {
      timeout: 10_000,
      timeoutMsg: "the committed text and the next key did not reach the document",
    });
    if (!setup.xim) shootWindow(korvane, shooter, "screenshot-japanese.png");
  });

  it("Escape drops the composition and leaves the document clean", async () => {
    const korvane = await startComposing(`escape-${setup.xim}`, setup);
    typeKeys("Escape");
    await korvane.browser.waitUntil(async () => (await editorText(korvane)) === "", {
      timeout: 10_000,
      timeoutMsg: "the dropped composition stayed in the editor",
    });
    await waitForTitle(korvane, "無題 — korvane");
  });
});
