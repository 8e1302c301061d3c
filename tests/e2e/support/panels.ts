// Driving the settings panel and the theme editor as a user does, and looking at what the
// screen shows: small GTK helpers give the test display a desktop to see through a translucent
// window and read back the colours the compositor draws.

import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect } from "vitest";

import { x11, type Korvane } from "./korvane";
import { poll, stop } from "./processes.mjs";
import { clickOnScreen, windowGeometry } from "./workspace";

const here = dirname(fileURLToPath(import.meta.url));

/** Builds one of the GTK helper programs beside this file (`name`.c) into `folder`. */
export function buildGtkHelper(folder: string, name: string): string {
  const program = join(folder, name);
  execFileSync("sh", [
    "-c",
    `cc -o '${program}' '${join(here, `${name}.c`)}' $(pkg-config --cflags --libs gtk+-3.0)`,
  ]);
  return program;
}

/** A desktop of red, green and blue bands under every window; `end` takes it away. */
export async function showBackdrop(program: string): Promise<{ end(): Promise<void> }> {
  const child = spawn(program, ["1600", "1000"], {
    stdio: "ignore",
    env: { ...process.env, DISPLAY: process.env.DISPLAY },
  });
  const shown = await poll(() => {
    try {
      return x11("xdotool", ["search", "--onlyvisible", "--name", "^backdrop$"]) !== "";
    } catch {
      return false;
    }
  }, 10_000);
  expect(shown, "the backdrop is on the screen").toBe(true);
  return { end: () => stop(child) };
}

/** The colour the backdrop paints at a point of the screen: its band's, or white on a stripe. */
export function backdropColor(x: number, y: number): [number, number, number] {
  if (y >= 40 && (y - 40) % 120 < 12) return [255, 255, 255];
  const band = Math.min(2, Math.floor(x / (1600 / 3)));
  return [0, 1, 2].map((channel) => (channel === band ? 255 : 0)) as [number, number, number];
}

/**
 * Has the window draw itself afresh onto a new surface: a one-pixel resize and back. WebKitGTK
 * 2.50's software backing store paints each update over the last frame instead of replacing it
 * (WebKit bug 319864), so translucent parts grow more opaque with every repaint until the surface
 * is reallocated; this shows what the page itself draws.
 */
export async function redrawWindowAfresh(app: Korvane): Promise<void> {
  const { width, height } = windowGeometry(app.windowId);
  const resize = (w: number) =>
    x11("xdotool", ["windowsize", "--sync", app.windowId, String(w), String(height)]);
  const frame = () =>
    app.browser.executeAsync((done: () => void) =>
      requestAnimationFrame(() => requestAnimationFrame(() => done())),
    );
  resize(width + 1);
  await frame();
  resize(width);
  await frame();
}

/** The colour the screen shows at a point, as the compositor draws it. */
export function screenColor(program: string, x: number, y: number): [number, number, number] {
  const [r, g, b] = x11(program, [String(Math.round(x)), String(Math.round(y))])
    .split(" ")
    .map(Number);
  return [r!, g!, b!];
}

/** Where the pictures of a run go: tests/e2e/.artifacts. */
export const artifacts = join(here, "../.artifacts");

/**
 * Saves the window as the display shows it (built with `buildGtkHelper(folder, "window_shot")`)
 * to the artifacts folder as `name`, and answers the file's path.
 */
export function shootWindow(app: Korvane, program: string, name: string): string {
  const window = windowGeometry(app.windowId);
  mkdirSync(artifacts, { recursive: true });
  const file = join(artifacts, name);
  x11(program, [window.x, window.y, window.width, window.height].map(String).concat(file));
  expect(statSync(file).size).toBeGreaterThan(10_000);
  return file;
}

/** Where on the screen a point of the page lies (the page fills the frameless window). */
export function onScreen(app: Korvane, point: { x: number; y: number }): { x: number; y: number } {
  const window = windowGeometry(app.windowId);
  return { x: window.x + point.x, y: window.y + point.y };
}

/** The middle of the element that `selector` finds, in page coordinates. */
export async function middleOf(app: Korvane, selector: string): Promise<{ x: number; y: number }> {
  const middle = await app.browser.execute((css: string) => {
    const rect = document.querySelector(css)?.getBoundingClientRect();
    return rect ? { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 } : null;
  }, selector);
  expect(middle, `${selector} is on the page`).not.toBeNull();
  return middle!;
}

/**
 * Drags a range slider's thumb with the real pointer from where it stands to the value `to`,
 * a few pixels per move, as a hand does.
 */
export async function dragSlider(app: Korvane, selector: string, to: number): Promise<void> {
  const track = await app.browser.execute((css: string) => {
    const input = document.querySelector<HTMLInputElement>(css)!;
    const rect = input.getBoundingClientRect();
    return {
      left: rect.left,
      width: rect.width,
      y: rect.top + rect.height / 2,
      min: Number(input.min),
      max: Number(input.max),
      value: Number(input.value),
    };
  }, selector);
  // The thumb's centre runs from half a thumb inside one end of the track to the other.
  const thumb = 16;
  const xOf = (value: number) =>
    track.left + thumb / 2 + ((value - track.min) / (track.max - track.min)) * (track.width - thumb);
  const from = onScreen(app, { x: xOf(track.value), y: track.y });
  const target = onScreen(app, { x: xOf(to), y: track.y });
  x11("xdotool", [
    "mousemove",
    "--sync",
    String(Math.round(from.x)),
    String(Math.round(from.y)),
    "mousedown",
    "1",
  ]);
  const steps = Math.max(1, Math.ceil(Math.abs(target.x - from.x) / 4));
  for (let step = 1; step <= steps; step++) {
    const x = from.x + ((target.x - from.x) * step) / steps;
    x11("xdotool", ["mousemove", "--sync", String(Math.round(x)), String(Math.round(from.y))]);
  }
  x11("xdotool", ["mouseup", "1"]);
}

/**
 * Scrolls the element that `selector` finds into the middle of its panel and clicks it with the
 * real pointer. After a native dialog has had the keyboard, WebDriver's own click can wait for
 * ever; a hand on the mouse does not.
 */
export async function clickWithPointer(app: Korvane, selector: string): Promise<void> {
  await app.browser.execute(
    (css: string) => document.querySelector(css)?.scrollIntoView({ block: "center" }),
    selector,
  );
  await clickOnScreen(app, selector);
}

/** The settings file as the program last wrote it, or undefined before the first save. */
export function storedSettings(app: Korvane): Record<string, unknown> | undefined {
  const file = join(app.configDir, "com.korvane.app", "settings.json");
  return existsSync(file) ? (JSON.parse(readFileSync(file, "utf8")) as Record<string, unknown>) : undefined;
}

/** The theme store's folder of this run. */
export function themesFolder(app: Korvane): string {
  return join(app.configDir, "com.korvane.app", "themes");
}

/** A view variable on the page's root element, as the theme application wrote it. */
export function rootVariable(app: Korvane, name: string): Promise<string> {
  return app.browser.execute(
    (variable: string) => document.documentElement.style.getPropertyValue(variable),
    name,
  );
}

/** The toolbar's background colour as the page draws it ("rgb(…)" or "rgba(…)"). */
export function toolbarBackground(app: Korvane): Promise<string> {
  return app.browser.execute(() => getComputedStyle(document.querySelector(".toolbar")!).backgroundColor);
}

/** Which side panels show, top to bottom. */
export function sidePanels(app: Korvane): Promise<string[]> {
  return app.browser.execute(() =>
    [...document.querySelectorAll(".side-panels > *")].map((panel) => panel.className.split(" ")[0]!),
  );
}

/** Presses the toolbar's ⚙ button and waits for the settings panel. */
export async function openSettings(app: Korvane): Promise<void> {
  await (await app.browser.$('.toolbar button[aria-label="Settings"]')).click();
  await app.browser.waitUntil(async () => (await sidePanels(app)).includes("settings-panel"), {
    timeout: 5000,
    timeoutMsg: "the settings panel did not open",
  });
}

/** Opens the settings panel and presses its customize button, which swaps in the theme editor. */
export async function openThemeEditor(app: Korvane): Promise<void> {
  await openSettings(app);
  await (await app.browser.$("button*=Customize theme")).click();
  await app.browser.waitUntil(async () => (await sidePanels(app)).join() === "theme-editor", {
    timeout: 5000,
    timeoutMsg: "the theme editor did not open",
  });
}

/** The settings panel's row whose label reads `label`. */
export function settingsRow(app: Korvane, label: string): ReturnType<WebdriverIO.Browser["$"]> {
  const row = 'contains(concat(" ", normalize-space(@class), " "), " row ")';
  return app.browser.$(
    `//section[contains(@class, "settings-panel")]//div[${row}][*[contains(@class, "label") and normalize-space() = "${label}"]]`,
  );
}

/** The button of a side panel (`settings-panel` or `theme-editor`) whose text reads `text`. */
export function panelButton(app: Korvane, panel: string, text: string): ReturnType<WebdriverIO.Browser["$"]> {
  return app.browser.$(`//section[contains(@class, "${panel}")]//button[normalize-space() = "${text}"]`);
}

/** Waits until `read` gives `expected`, then checks it (so a failure shows the last value). */
export async function waitForValue<T>(
  read: () => T | Promise<T>,
  expected: T,
  timeoutMs = 5000,
): Promise<void> {
  let last: T | undefined;
  await poll(async () => {
    last = await read();
    return JSON.stringify(last) === JSON.stringify(expected);
  }, timeoutMs);
  expect(last).toEqual(expected);
}
