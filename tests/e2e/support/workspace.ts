// Driving the editor as a user does: the real GTK dialogs answered with keystrokes, the
// toolbar and title bar found by their names, the settings file written before a start.

import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect } from "vitest";

import { x11, type Korvane } from "./korvane";
import { poll } from "./processes.mjs";

/** One dialog the program built, as its automation log reads it back from the widget. */
export interface LoggedDialog {
  kind: string;
  title: string;
  message?: string;
  type?: string;
  filters?: { name: string; patterns: string[] }[];
  encodingChoice?: string;
  answered: "shown" | "queued";
}

/** Where a window is on the screen and how big it is, as the X server says. */
export function windowGeometry(windowId: string): { x: number; y: number; width: number; height: number } {
  const text = x11("xdotool", ["getwindowgeometry", windowId]);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(text)!.map(Number);
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(text)!.map(Number);
  return { x: x!, y: y!, width: width!, height: height! };
}

/**
 * Clicks the middle of the element that `selector` finds (the first whose text is `text`, when
 * given) with the real pointer, as a user does. Unlike a WebDriver click it does not wait for the
 * page to answer, so it suits buttons that minimise or end the window.
 */
export async function clickOnScreen(app: Korvane, selector: string, text?: string): Promise<void> {
  const middle = await app.browser.execute(
    (css: string, wanted: string | null) => {
      const found = [...document.querySelectorAll(css)].find(
        (element) => wanted === null || element.textContent?.trim() === wanted,
      );
      const rect = found?.getBoundingClientRect();
      return rect ? { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 } : null;
    },
    selector,
    text ?? null,
  );
  expect(middle, `${selector} ${text ?? ""} is on the page`).not.toBeNull();
  const window = windowGeometry(app.windowId);
  const x = String(Math.round(window.x + middle!.x));
  const y = String(Math.round(window.y + middle!.y));
  x11("xdotool", ["mousemove", "--sync", x, y, "click", "1"]);
}

/**
 * Writes the settings file a program started with `configDir` will read: `settings` over the
 * five keys every settings file must hold.
 */
export function writeSettings(configDir: string, settings: Record<string, unknown>): void {
  const folder = join(configDir, "com.korvane.app");
  mkdirSync(folder, { recursive: true });
  const required = {
    theme: "dark",
    fontSize: 14,
    fontFamily: "monospace",
    lineNumbers: true,
    wordWrap: false,
  };
  writeFileSync(join(folder, "settings.json"), JSON.stringify({ ...required, ...settings }, null, 2));
}

/** Whether an X window is a dialog (GTK also maps a 1 × 1 helper window off screen while a drop is handled). */
function isDialog(windowId: string): boolean {
  try {
    return x11("xprop", ["-id", windowId, "_NET_WM_WINDOW_TYPE"]).includes("_NET_WM_WINDOW_TYPE_DIALOG");
  } catch {
    return false;
  }
}

/** The program's dialogs that are shown. */
export function dialogWindows(app: Korvane): string[] {
  try {
    return x11("xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)])
      .split("\n")
      .filter((id) => id !== "" && id !== app.windowId && isDialog(id));
  } catch {
    return [];
  }
}

/** Waits for a dialog window, gives it the keyboard and answers its X id. */
export async function waitForDialog(app: Korvane): Promise<string> {
  let found = "";
  const shown = await poll(() => {
    found = dialogWindows(app)[0] ?? "";
    return found !== "";
  }, 15_000);
  expect(shown, "a dialog window appeared").toBe(true);
  x11("xdotool", ["windowactivate", "--sync", found]);
  return found;
}

/** Types into the window that has the keyboard: key names as strings, text as `{ text }`. */
export function typeKeys(...steps: (string | { text: string })[]): void {
  for (const step of steps) {
    if (typeof step === "string") x11("xdotool", ["key", "--clearmodifiers", step]);
    else x11("xdotool", ["type", "--delay", "20", step.text]);
  }
}

/**
 * Presses `key` in the dialog `dialog` until it is gone: GTK's file chooser ignores Return while
 * it still reads a typed folder, so one press is not always enough. Only that dialog gets the
 * key, never one that follows it.
 */
export async function pressUntilClosed(app: Korvane, dialog: string, key: string): Promise<void> {
  const closed = await poll(
    () => {
      if (!dialogWindows(app).includes(dialog)) return true;
      try {
        x11("xdotool", ["windowactivate", "--sync", dialog]);
        x11("xdotool", ["key", "--clearmodifiers", key]);
      } catch {
        // The dialog closed between the search and the key press.
      }
      return false;
    },
    20_000,
    700,
  );
  expect(closed, `the dialog closed on ${key}`).toBe(true);
}

/** Answers the Yes/No question that is about to show: Alt+Y or Alt+N. */
export async function answerQuestion(app: Korvane, yes: boolean): Promise<void> {
  await pressUntilClosed(app, await waitForDialog(app), yes ? "alt+y" : "alt+n");
}

/** The keys that press the close question's buttons: Save, Don't Save, and Escape for Cancel. */
const closeKeys = { save: "alt+s", discard: "alt+n", cancel: "Escape" } as const;

/** Answers the close question (Save, Don't Save, Cancel) that is about to show. */
export async function answerCloseQuestion(app: Korvane, choice: keyof typeof closeKeys): Promise<void> {
  await pressUntilClosed(app, await waitForDialog(app), closeKeys[choice]);
}

/** Waits for the error box, checks its text and dismisses it. */
export async function dismissErrorBox(app: Korvane, text: string | RegExp): Promise<void> {
  const box = await waitForDialog(app);
  const logged = (await dialogLog(app)).find((dialog) => dialog.kind === "message");
  if (typeof text === "string") expect(logged?.message).toBe(text);
  else expect(logged?.message).toMatch(text);
  await pressUntilClosed(app, box, "Return");
}

/** Picks `path` in the open dialog that is about to show. */
export async function chooseInOpenDialog(app: Korvane, path: string): Promise<void> {
  const dialog = await waitForDialog(app);
  expect(x11("xdotool", ["getwindowname", dialog])).toBe("Open File");
  typeKeys("ctrl+l", { text: path });
  await pressUntilClosed(app, dialog, "Return");
}

/** Names `path` in the save dialog that is about to show (a file that does not exist yet). */
export async function chooseInSaveDialog(app: Korvane, path: string): Promise<void> {
  const dialog = await waitForDialog(app);
  expect(x11("xdotool", ["getwindowname", dialog])).toBe("Save File");
  typeKeys("ctrl+a", { text: path });
  await pressUntilClosed(app, dialog, "Return");
}

/** Every dialog the program built so far. */
export function dialogLog(app: Korvane): Promise<LoggedDialog[]> {
  return app.invoke<LoggedDialog[]>("shell:automation.dialog_log");
}

/** The title the window manager shows. */
export function windowTitle(app: Korvane): string {
  return x11("xdotool", ["getwindowname", app.windowId]);
}

/** Waits until the window's title reads `title`. */
export async function waitForTitle(app: Korvane, title: string): Promise<void> {
  const reached = await poll(() => windowTitle(app) === title, 10_000);
  expect(windowTitle(app), "the window title").toBe(title);
  expect(reached).toBe(true);
}

/** The text the editor shows, one line per line of the document. */
export async function editorText(app: Korvane): Promise<string> {
  return app.browser.execute(() =>
    [...document.querySelectorAll(".editor-area .cm-line")].map((line) => line.textContent).join("\n"),
  );
}

/** Waits until the editor view exists and has the keyboard, as it does once the page has started. */
export async function waitForEditor(app: Korvane): Promise<void> {
  await app.browser.waitUntil(
    () =>
      app.browser.execute(
        () => !!document.activeElement?.closest(".editor-area") && !!document.querySelector(".statusbar"),
      ),
    { timeout: 15_000, timeoutMsg: "the editor did not take the keyboard" },
  );
}

/** Types text into the focused editor one key at a time (the driver drops repeated keys sent together). */
export async function typeInEditor(app: Korvane, text: string): Promise<void> {
  for (const key of text) await app.browser.keys(key === "\n" ? "Enter" : key);
}

/** Presses a key with Ctrl held, in the page. */
export async function pressCtrl(app: Korvane, key: string, shift = false): Promise<void> {
  await app.browser.keys(shift ? ["Control", "Shift", key] : ["Control", key]);
}

/** A toolbar or title-bar button by its accessible name. */
export function button(app: Korvane, name: string): ReturnType<WebdriverIO.Browser["$"]> {
  return app.browser.$(`aria/${name}`);
}

/** What the status bar shows, its items joined by single blanks. */
export async function statusBar(app: Korvane): Promise<string> {
  return app.browser.execute(() =>
    (document.querySelector(".statusbar")?.textContent ?? "").replace(/\s+/g, " ").trim(),
  );
}

/** Opens the recent-files dropdown and clicks the entry whose path ends in `name`. */
export async function openRecentEntry(app: Korvane, name: string): Promise<void> {
  await (await button(app, "Recent")).click();
  const found = await poll(async () => {
    for (const row of await app.browser.$$(".recent-dropdown .entry")) {
      if ((await row.getAttribute("title"))?.endsWith(name)) {
        await row.click();
        return true;
      }
    }
    return false;
  }, 5000);
  expect(found, `the recent entry ${name}`).toBe(true);
}
