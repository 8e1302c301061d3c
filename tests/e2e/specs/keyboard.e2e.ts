// The window with the keyboard alone, through real X key presses (xdotool), as a user without a
// mouse has it: Tab and Shift+Tab reach every control in order both ways, each control is
// operated from the keyboard, shows a focus ring the window's edge does not cut, and the panels
// take the keyboard when they open and give it back when they close. The focus rings are pictured
// in tests/e2e/.artifacts as window-focus-*.png; docs/screenshot-focus-*.png are copies of them.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { buildGtkHelper, shootWindow, storedSettings, waitForValue } from "../support/panels";
import { editorText, waitForEditor, waitForTitle, writeSettings } from "../support/workspace";

let app: Korvane | undefined;
let folder: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-keyboard-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

async function start(settings: Record<string, unknown> = {}): Promise<Korvane> {
  const configDir = join(folder, "config");
  writeSettings(configDir, settings);
  const korvane = (app = await launchKorvane({ configDir }));
  await waitForEditor(korvane);
  x11("xdotool", ["windowactivate", "--sync", korvane.windowId]);
  return korvane;
}

/** Presses keys on the real keyboard (xdotool names: "Tab", "shift+Tab", "ctrl+alt+s"). */
function press(...keys: string[]): void {
  for (const key of keys) x11("xdotool", ["key", "--clearmodifiers", key]);
}

/** Where the keyboard is: the focused control's name, "text" for the editor's text, or the panel it is in. */
function focused(korvane: Korvane): Promise<string> {
  return korvane.browser.execute(() => {
    const element = document.activeElement as HTMLElement | null;
    if (!element || element === document.body) return "nothing";
    if (element.classList.contains("cm-content")) return "text";
    if (element.matches(".side-panel, [role=dialog]")) return `panel ${element.getAttribute("aria-label")}`;
    const labelledBy = element.getAttribute("aria-labelledby");
    const label = labelledBy
      ? document.getElementById(labelledBy)?.textContent
      : (element as HTMLInputElement).labels?.[0]?.textContent;
    return element.getAttribute("aria-label") ?? label ?? element.textContent?.trim() ?? element.tagName;
  });
}

/**
 * The focus ring of the focused control as drawn: its outline, and whether the window's edge
 * clips it (a ring drawn outside a control that touches the edge of the page).
 */
function focusRing(korvane: Korvane): Promise<{ ring: string; clipped: boolean }> {
  return korvane.browser.execute(() => {
    const element = document.activeElement as HTMLElement;
    const style = getComputedStyle(element);
    const reach = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
    const box = element.getBoundingClientRect();
    const clipped = box.top - reach < 0 || box.right + reach > document.documentElement.clientWidth;
    return { ring: `${style.outlineStyle} ${style.outlineWidth}`, clipped };
  });
}

/** Presses `key` and waits until the keyboard is at `expected`. */
async function pressTo(korvane: Korvane, key: string, expected: string): Promise<void> {
  press(key);
  await waitForValue(() => focused(korvane), expected);
}

/** Presses Tab until the keyboard is at the control named `name`, through the text too (at most once round). */
async function tabTo(korvane: Korvane, name: string): Promise<void> {
  for (let step = 0; step < 60 && (await focused(korvane)) !== name; step++) {
    const before = await focused(korvane);
    // In the text Tab types a tab; Escape first lets it move on.
    if (before === "text") press("Escape");
    press("Tab");
    await korvane.browser.waitUntil(async () => (await focused(korvane)) !== before, { timeout: 5000 });
  }
  expect(await focused(korvane)).toBe(name);
}

/** Every control of the window with nothing open, in Tab order from the status bar's after the text. */
const controls = [
  "UTF-8",
  "LF",
  "Minimize",
  "Maximize",
  "Close",
  "New",
  "Open",
  "Save",
  "Save As",
  "Recent",
  "Find",
  "Word wrap",
  "Line numbers",
  "Decrease font size",
  "Increase font size",
  "Settings",
  "Help",
  "text",
];

describe("Tab and Shift+Tab", () => {
  it("reach every control forward and backward, round the window; in the text Tab types until Escape", async () => {
    const korvane = await start();
    expect(await focused(korvane)).toBe("text");
    press("Tab");
    await waitForValue(() => editorText(korvane), "\t");
    expect(await focused(korvane)).toBe("text");

    press("Escape");
    for (const control of controls) {
      await pressTo(korvane, "Tab", control);
      if (control !== "text")
        expect(await focusRing(korvane), control).toEqual({ ring: "solid 2px", clipped: false });
    }
    press("Escape");
    // Shift+Tab arrives from X as ISO_Left_Tab, which the web view reports as "Unidentified".
    for (const control of [...controls].reverse().slice(1)) await pressTo(korvane, "shift+Tab", control);
    await pressTo(korvane, "shift+Tab", "text");
    expect(await editorText(korvane)).toBe("\t");
  });
});

describe("controls operated from the keyboard", () => {
  it.each([
    ["Word wrap", "space", { wordWrap: true }],
    ["Line numbers", "Return", { lineNumbers: false }],
    ["Increase font size", "Return", { fontSize: 15 }],
    ["Decrease font size", "space", { fontSize: 13 }],
  ])("%s with %s changes and saves its setting", async (control, key, saved) => {
    const korvane = await start();
    press("Escape");
    await tabTo(korvane, control);
    press(key);
    const [[name, value]] = Object.entries(saved) as [[string, unknown]];
    await waitForValue(() => storedSettings(korvane)?.[name], value);
  });
});

describe("panels entered and left with the keyboard", () => {
  it("the settings panel takes the keyboard from either key or its button, and Escape gives it to the text", async () => {
    const korvane = await start();
    await pressTo(korvane, "ctrl+alt+s", "panel Settings");
    await pressTo(korvane, "Tab", "Close");
    await pressTo(korvane, "Tab", "Font");
    await pressTo(korvane, "Escape", "text");
    await pressTo(korvane, "ctrl+comma", "panel Settings");
    await pressTo(korvane, "Escape", "text");
    press("Escape");
    await tabTo(korvane, "Settings");
    await pressTo(korvane, "Return", "panel Settings");
    // Its controls come after the text in Tab order, so Shift+Tab leads back to the text.
    await pressTo(korvane, "shift+Tab", "text");
  });

  it("the theme editor takes the keyboard, its colour pickers are Tab stops, and Escape leaves", async () => {
    const korvane = await start();
    await pressTo(korvane, "ctrl+alt+s", "panel Settings");
    await tabTo(korvane, "✏ Customize theme");
    await pressTo(korvane, "Return", "panel Theme Editor");
    await tabTo(korvane, "Toolbar background");
    await pressTo(korvane, "Tab", "Toolbar background, hex code");
    await pressTo(korvane, "Escape", "text");
  });

  it("help keeps the keyboard inside until Escape, then gives it back to where it was", async () => {
    const korvane = await start();
    await pressTo(korvane, "F1", "panel Help");
    await pressTo(korvane, "Tab", "Close");
    press("Tab", "Tab", "shift+Tab", "shift+Tab");
    await waitForValue(() => focused(korvane), "Close");
    await pressTo(korvane, "Escape", "text");
    press("Escape");
    await tabTo(korvane, "Help");
    await pressTo(korvane, "Return", "panel Help");
    await pressTo(korvane, "Escape", "Help");
  });

  it("the recent list opens from the keyboard, moves with the arrows, and Escape or a choice leaves", async () => {
    const [first, second] = ["first.txt", "second.txt"].map((name) => join(folder, name));
    writeFileSync(first!, "one");
    writeFileSync(second!, "two");
    const korvane = await start({ recentFiles: [first, second] });
    press("Escape");
    await tabTo(korvane, "Recent");
    await pressTo(korvane, "Return", `first.txt ${folder}`);
    await pressTo(korvane, "Down", `second.txt ${folder}`);
    await pressTo(korvane, "Down", `first.txt ${folder}`);
    await pressTo(korvane, "Escape", "text");
    expect(await korvane.browser.$(".recent-dropdown").isExisting()).toBe(false);
    press("Escape");
    await tabTo(korvane, "Recent");
    await pressTo(korvane, "Down", `first.txt ${folder}`);
    await pressTo(korvane, "Up", `second.txt ${folder}`);
    press("Return");
    await waitForTitle(korvane, "second.txt — korvane");
    await waitForValue(() => focused(korvane), "text");
    expect(await editorText(korvane)).toBe("two");
  });

  it("the search panel takes the keyboard on Ctrl+F, goes field to field to buttons, and Escape leaves", async () => {
    const korvane = await start();
    await pressTo(korvane, "ctrl+f", "Find");
    await pressTo(korvane, "Tab", "Replace");
    await pressTo(korvane, "Tab", "next");
    await pressTo(korvane, "shift+Tab", "Replace");
    await pressTo(korvane, "shift+Tab", "Find");
    await pressTo(korvane, "Escape", "text");
    expect(await korvane.browser.$(".cm-search").isExisting()).toBe(false);
  });
});

describe("focus rings", () => {
  it("are pictured on a toolbar button and a title-bar button", async () => {
    const korvane = await start();
    const shooter = buildGtkHelper(folder, "window_shot");
    press("Escape");
    await tabTo(korvane, "Word wrap");
    shootWindow(korvane, shooter, "window-focus-toolbar.png");
    await tabTo(korvane, "Close");
    shootWindow(korvane, shooter, "window-focus-titlebar.png");
  });
});
