// The settings panel in the real window, used as a user uses it: the ⚙ button opens it, a theme
// chosen there recolours the window and is there again after a restart, the font size stepper
// stops at its limits, EN → JA relabels everything at once, the opacity slider lets the desktop
// show through, and the customize button swaps in the theme editor.

import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import {
  backdropColor,
  buildGtkHelper,
  dragSlider,
  middleOf,
  onScreen,
  openSettings,
  panelButton,
  redrawWindowAfresh,
  rootVariable,
  screenColor,
  settingsRow,
  shootWindow,
  showBackdrop,
  sidePanels,
  storedSettings,
  toolbarBackground,
  waitForValue,
} from "../support/panels";
import { poll } from "../support/processes.mjs";
import { pressCtrl, waitForEditor, writeSettings } from "../support/workspace";

let app: Korvane | undefined;
let folder: string;
let pixels: string;
let backdrop: string;
let shooter: string;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-settings-"));
  pixels = buildGtkHelper(folder, "screen_pixels");
  shooter = buildGtkHelper(folder, "window_shot");
  backdrop = buildGtkHelper(folder, "backdrop");
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
});

/** Starts the program on the configuration folder `name`, with `settings` written first. */
async function start(name: string, settings?: Record<string, unknown>): Promise<Korvane> {
  const configDir = join(folder, name);
  if (settings) writeSettings(configDir, settings);
  app = await launchKorvane({ configDir });
  await waitForEditor(app);
  return app;
}

/** The colour the screen shows in the middle of the toolbar's empty stretch. */
async function toolbarOnScreen(korvane: Korvane): Promise<[number, number, number]> {
  const point = onScreen(korvane, await middleOf(korvane, ".toolbar .space"));
  return screenColor(pixels, point.x, point.y);
}

const settingsButton = (korvane: Korvane) => korvane.browser.$('.toolbar button[aria-label="Settings"]');

describe("the settings panel", () => {
  it("opens with ⚙; a theme chosen there recolours the window and holds after a restart", async () => {
    const korvane = await start("theme");
    expect(await toolbarOnScreen(korvane)).toEqual([24, 24, 37]);
    await openSettings(korvane);
    expect(await (await settingsButton(korvane)).getAttribute("class")).toContain("active");
    await (await (await settingsRow(korvane, "Theme")).$("select")).selectByVisibleText("Nord");
    await waitForValue(() => toolbarBackground(korvane), "rgb(40, 44, 52)");
    await waitForValue(() => toolbarOnScreen(korvane), [40, 44, 52]);
    await waitForValue(() => storedSettings(korvane)?.theme, "nord");

    await korvane.end();
    const again = await start("theme");
    await waitForValue(() => toolbarOnScreen(again), [40, 44, 52]);
    expect(await again.browser.execute(() => document.documentElement.dataset.theme)).toBe("nord");
    await openSettings(again);
    expect(await (await (await settingsRow(again, "Theme")).$("select")).getValue()).toBe("nord");
  });

  it.each([
    [9, "Decrease font size", 8],
    [31, "Increase font size", 32],
  ])(
    "steps the font size from %i with %s to its limit %i, saving at every press",
    async (size, label, limit) => {
      const korvane = await start(`stepper-${size}`, { fontSize: size });
      await openSettings(korvane);
      const row = await settingsRow(korvane, "Font size");
      const file = join(korvane.configDir, "com.korvane.app", "settings.json");
      // Every save writes the file anew, also at the limit, where the content stays the same.
      const written = () => statSync(file, { bigint: true }).mtimeNs;
      for (let press = 1; press <= 2; press++) {
        const before = written();
        await (await row.$(`button[aria-label="${label}"]`)).click();
        expect(await poll(() => written() !== before, 5000), `press ${press} saved`).toBe(true);
      }
      expect(await (await row.$(".stepper-value")).getText()).toBe(`${limit}px`);
      expect(storedSettings(korvane)?.fontSize).toBe(limit);
      expect(
        await korvane.browser.execute(() => getComputedStyle(document.querySelector(".cm-editor")!).fontSize),
      ).toBe(`${limit}px`);
    },
  );

  it("changes every label at once when JA is pressed, and keeps the language in the settings file", async () => {
    const korvane = await start("language");
    await openSettings(korvane);
    const labels = () =>
      korvane.browser.execute(() =>
        [
          ...document.querySelectorAll(
            ".settings-panel .title, .settings-panel .section, .settings-panel .label",
          ),
        ].map((element) => element.textContent),
      );
    expect((await labels()).slice(0, 3)).toEqual(["Settings", "Editor", "Font"]);
    await (await panelButton(korvane, "settings-panel", "JA")).click();
    await waitForValue(labels, [
      "設定",
      "エディタ",
      "フォント",
      "フォントサイズ",
      "タブ幅",
      "行間",
      "折り返し",
      "行番号",
      "タブを表示 (→)",
      "改行記号を表示",
      "カーソル",
      "外観",
      "テーマ",
      "ウィンドウ角丸",
      "UI 角丸",
      "UI 透過率",
      "テーマをカスタマイズ",
      "言語",
      "言語",
    ]);
    expect(
      await korvane.browser.execute(() => document.querySelector(".settings-panel .customize")?.textContent),
    ).toBe("✏ テーマをカスタマイズ");
    expect(await (await korvane.browser.$(".statusbar")).getText()).toContain("行 1, 列 1");
    await waitForValue(() => storedSettings(korvane)?.language, "ja");
  });

  it("lets the desktop show through while the opacity slider is dragged down, saving every step", async () => {
    const desktop = await showBackdrop(backdrop);
    try {
      const korvane = await start("opacity");
      const opaque = await toolbarOnScreen(korvane);
      expect(opaque).toEqual([24, 24, 37]);
      await openSettings(korvane);
      const slider = ".settings-panel input[type=range][min='20'][max='100']";
      await korvane.inPage((css: string) => {
        const steps: number[] = [];
        (window as unknown as { opacitySteps: number[] }).opacitySteps = steps;
        document.querySelector(css)!.addEventListener("input", (event) => {
          steps.push(Number((event.target as HTMLInputElement).value));
        });
      }, slider);
      await dragSlider(korvane, slider, 40);

      // The page takes the pointer's moves in its own time: wait until the last one has arrived.
      const reportedSteps = () =>
        korvane.inPage<number[]>(() => (window as unknown as { opacitySteps: number[] }).opacitySteps);
      await waitForValue(async () => (await reportedSteps()).at(-1), 40);
      const steps = await reportedSteps();
      for (const step of steps) expect(step % 5 === 0 && step >= 20 && step <= 100, `${step}`).toBe(true);
      // A hand's drag passes through the values on the way, each reported once, in order.
      expect(steps.length).toBeGreaterThan(4);
      expect(steps.every((step, i) => i === 0 || step < steps[i - 1]!)).toBe(true);
      await waitForValue(() => storedSettings(korvane)?.uiOpacity, 40);
      expect(await rootVariable(korvane, "--toolbar-bg")).toBe("#18182566");

      // Over each band of the desktop the toolbar takes on the band's colour.
      const space = await korvane.browser.execute(() => {
        const rect = document.querySelector(".toolbar .space")!.getBoundingClientRect();
        return { left: rect.left, right: rect.right, y: rect.top + rect.height / 2 };
      });
      const points = [space.left + 8, (space.left + space.right) / 2, space.right - 8].map((x) =>
        onScreen(korvane, { x, y: space.y }),
      );
      const seen = () => points.map((point) => screenColor(pixels, point.x, point.y));
      const showsThrough = () =>
        seen().every((shown, i) => {
          const below = backdropColor(points[i]!.x, points[i]!.y);
          return [0, 1, 2].every((channel) =>
            below[channel] === 255 ? shown[channel]! > 90 : shown[channel]! < 60,
          );
        });
      await redrawWindowAfresh(korvane);
      const through = await poll(showsThrough, 5000);
      shootWindow(korvane, shooter, "window-opacity.png");
      expect(
        through,
        `${JSON.stringify(seen())} over ${JSON.stringify(points.map((p) => backdropColor(p.x, p.y)))}`,
      ).toBe(true);
    } finally {
      await desktop.end();
    }
  });

  it("swaps itself for the theme editor, and Ctrl+, then shows both, settings above", async () => {
    const korvane = await start("swap");
    await openSettings(korvane);
    await (await korvane.browser.$("button*=Customize theme")).click();
    await waitForValue(() => sidePanels(korvane), ["theme-editor"]);
    expect(await (await settingsButton(korvane)).getAttribute("class")).not.toContain("active");
    await pressCtrl(korvane, ",");
    await waitForValue(() => sidePanels(korvane), ["settings-panel", "theme-editor"]);
    const [settings, editor] = await korvane.browser.execute(() =>
      [".settings-panel", ".theme-editor"].map((css) => {
        const rect = document.querySelector(css)!.getBoundingClientRect();
        return { top: rect.top, bottom: rect.bottom, height: rect.height };
      }),
    );
    expect(settings!.bottom).toBeLessThanOrEqual(editor!.top + 1);
    expect(Math.abs(settings!.height - editor!.height)).toBeLessThan(2);
    await korvane.browser.keys("Escape");
    await waitForValue(() => sidePanels(korvane), ["settings-panel"]);
  });
});
