// The help panel in the real window: F1 and the toolbar's ? button open it over everything, a
// click on the dark area around it closes it and a click inside does not, key presses inside it
// never reach the editor's shortcuts, and Escape closes it. A picture of it goes to the artifacts
// as window-help.png (docs/screenshot-help.png is a copy).

import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { openSettings, panelButton } from "../support/panels";
import { poll } from "../support/processes.mjs";
import { buildWindowShooter, shootWindow } from "../support/windowShot";
import {
  button,
  dialogLog,
  pressCtrl,
  typeInEditor,
  waitForEditor,
  waitForTitle,
  windowGeometry,
} from "../support/workspace";

let app: Korvane | undefined;
let folder: string;
let shooter: string;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-help-"));
  shooter = buildWindowShooter(folder);
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
});

async function start(): Promise<Korvane> {
  app = await launchKorvane({ configDir: join(folder, `config-${Date.now()}`) });
  await waitForEditor(app);
  return app;
}

const helpSelector = '[role="dialog"][aria-label="Help"]';
const helpShown = (korvane: Korvane) =>
  korvane.browser.execute((css: string) => !!document.querySelector(css), helpSelector);

async function waitForHelp(korvane: Korvane, shown: boolean): Promise<void> {
  expect(await poll(async () => (await helpShown(korvane)) === shown, 5000), `help shown: ${shown}`).toBe(
    true,
  );
}

/** Whether the keyboard focus is in the editor view. */
const editorHasFocus = (korvane: Korvane) =>
  korvane.browser.execute(() => !!document.activeElement?.closest(".editor-area"));

/** Clicks with the real pointer at a point of the page, given in CSS pixels from its top left. */
function clickAt(korvane: Korvane, x: number, y: number): void {
  const window = windowGeometry(korvane.windowId);
  x11("xdotool", ["mousemove", "--sync", String(window.x + x), String(window.y + y), "click", "1"]);
}

describe("the help panel", () => {
  it("opens on the ? button and on F1; a click beside it closes it, a click on a shortcut row does not", async () => {
    const korvane = await start();
    await (await button(korvane, "Help")).click();
    await waitForHelp(korvane, true);
    // The modal panel has the keyboard; Escape closes it and gives the keyboard back to the text.
    expect(await korvane.browser.execute(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(
      true,
    );
    await korvane.browser.keys("Escape");
    await waitForHelp(korvane, false);
    expect(await editorHasFocus(korvane)).toBe(true);

    await korvane.browser.keys("F1");
    await waitForHelp(korvane, true);
    const zoomOutKeys = await korvane.browser.execute(() =>
      [...document.querySelectorAll(".shortcut-row")[6]!.querySelectorAll("kbd")].map(
        (key) => key.textContent,
      ),
    );
    expect(zoomOutKeys).toEqual(["Ctrl", "\u2212"]);
    await (await korvane.browser.$$(".shortcut-row"))[2]!.click();
    expect(await helpShown(korvane)).toBe(true);
    // The dark area at the left of the dialog, below the toolbar.
    clickAt(korvane, 60, 400);
    await waitForHelp(korvane, false);
  });

  it("with the focus on its close button, Ctrl+S does not save and Escape closes it", async () => {
    const korvane = await start();
    await typeInEditor(korvane, "draft");
    await waitForTitle(korvane, "* Untitled — korvane");
    await korvane.browser.keys("F1");
    await waitForHelp(korvane, true);

    // A press on the close button that slides off before the release: the button keeps the
    // focus, and no click closes the panel.
    const close = await korvane.browser.$(`${helpSelector} button[aria-label="Close"]`);
    const title = await korvane.browser.$(`${helpSelector} .help-title`);
    await korvane.browser
      .action("pointer")
      .move({ origin: close })
      .down()
      .move({ origin: title })
      .up()
      .perform();
    expect(
      await korvane.browser.execute(() => document.activeElement?.getAttribute("aria-label") ?? ""),
    ).toBe("Close");
    await waitForHelp(korvane, true);

    await pressCtrl(korvane, "s");
    await korvane.browser.keys("Escape");
    await waitForHelp(korvane, false);

    // Ctrl+S outside the panel saves: the one save dialog is this one.
    const path = join(folder, "draft.txt");
    await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "save", value: path });
    await pressCtrl(korvane, "s");
    await waitForTitle(korvane, "draft.txt — korvane");
    expect(readFileSync(path, "utf8")).toBe("draft");
    expect((await dialogLog(korvane)).map((dialog) => [dialog.kind, dialog.answered])).toEqual([
      ["save", "queued"],
    ]);
  });

  it("follows a switch to Japanese made while it is open: every text but the badge, key caps and footer", async () => {
    const korvane = await start();
    await openSettings(korvane);
    // The help panel keeps the keyboard while it is open, so the switch under it is the JA
    // button's own click, made by script.
    const japaneseButton = await panelButton(korvane, "settings-panel", "JA");
    await korvane.browser.keys("F1");
    await waitForHelp(korvane, true);
    const texts = () =>
      korvane.browser.execute(() => {
        const dialog = document.querySelector('[role="dialog"]')!;
        const pick = (css: string) => [...dialog.querySelectorAll(css)].map((element) => element.textContent);
        return {
          translated: [
            dialog.getAttribute("aria-label"),
            dialog.querySelector(".help-close")!.getAttribute("aria-label"),
            ...pick(".help-title, .section-title, .shortcut-description, .feature-text"),
          ],
          kept: pick(".key, .badge, .help-label"),
        };
      });
    const english = await texts();
    expect(english.translated.slice(0, 3)).toEqual(["Help", "Close", "Help"]);

    await korvane.browser.execute((element: HTMLElement) => element.click(), japaneseButton);
    expect(await poll(async () => (await texts()).translated[0] === "ヘルプ", 5000)).toBe(true);
    const japanese = await texts();
    expect(japanese.kept).toEqual(english.kept);
    expect(japanese.translated).toHaveLength(english.translated.length);
    const unchanged = english.translated.filter((text, index) => japanese.translated[index] === text);
    expect(unchanged).toEqual([]);
    expect(japanese.kept).toContain("korvane");
    expect(japanese.kept).toContain("\u2212");
  });

  it("is pictured over the editor", async () => {
    const korvane = await start();
    await typeInEditor(korvane, "Press F1 for help.");
    await korvane.browser.keys("F1");
    await waitForHelp(korvane, true);
    // The dialog stands whole inside the window, in its middle.
    const box = await korvane.browser.execute(
      (css: string) => document.querySelector(css)!.getBoundingClientRect().toJSON() as DOMRect,
      helpSelector,
    );
    const window = windowGeometry(korvane.windowId);
    expect(box.top).toBeGreaterThan(0);
    expect(box.bottom).toBeLessThan(window.height);
    expect(Math.abs(box.left - (window.width - box.right))).toBeLessThanOrEqual(1);
    expect(Math.abs(box.top - (window.height - box.bottom))).toBeLessThanOrEqual(1);
    shootWindow(korvane, shooter, "window-help.png");
  });
});
