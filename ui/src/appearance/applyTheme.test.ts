import { afterEach, describe, expect, it } from "vitest";

import { alphaDigits, applyCursorBlink, applyTheme, applyUiRadius, applyWindowRadius } from "./applyTheme";
import { builtInTheme, colorKeys, type ThemeRecord } from "./themes";

const root = document.documentElement;
const variable = (name: string): string => root.style.getPropertyValue(name);

function theme(id: string): ThemeRecord {
  const found = builtInTheme(id);
  if (!found) throw new Error(`no built-in theme ${id}`);
  return found;
}

afterEach(() => {
  root.removeAttribute("style");
  root.removeAttribute("data-theme");
  document.body.className = "";
});

describe("alphaDigits", () => {
  it.each([
    [20, "33"],
    [25, "40"],
    [30, "4d"],
    [35, "59"],
    [40, "66"],
    [45, "73"],
    [50, "7f"],
    [55, "8c"],
    [60, "99"],
    [65, "a6"],
    [70, "b3"],
    [75, "bf"],
    [80, "cc"],
    [85, "d9"],
    [90, "e5"],
    [95, "f2"],
    [100, "ff"],
    [0, "00"],
    [2, "05"],
  ])("gives opacity %i the alpha %s", (opacity, digits) => {
    expect(alphaDigits(opacity)).toBe(digits);
  });
});

describe("applyTheme", () => {
  it.each([
    [80, "#fafafacc", "#ffffffcc", "#e8e8e8cc", "blur(16px) saturate(1.5)"],
    [100, "#fafafa", "#ffffff", "#e8e8e8", ""],
  ])("writes light at opacity %i", (opacity, editorBg, toolbarBg, statusbarBg, backdrop) => {
    applyTheme(theme("light"), opacity);
    expect(root.getAttribute("data-theme")).toBe("light");
    expect([variable("--editor-bg"), variable("--toolbar-bg"), variable("--statusbar-bg")]).toEqual([
      editorBg,
      toolbarBg,
      statusbarBg,
    ]);
    expect(variable("--editor-fg")).toBe("#1a1a1a");
    expect(variable("--backdrop-filter")).toBe(backdrop);
  });

  it("removes the backdrop filter again when the opacity returns to 100", () => {
    applyTheme(theme("light"), 80);
    applyTheme(theme("light"));
    expect(variable("--editor-bg")).toBe("#fafafa");
    expect(root.style.cssText).not.toContain("--backdrop-filter");
  });

  it("writes all sixteen variables as stored, only the three backgrounds taking the opacity", () => {
    const nord = theme("nord");
    applyTheme(nord, 50);
    for (const { key, variable: name } of colorKeys) {
      const translucent = key === "editorBg" || key === "toolbarBg" || key === "statusbarBg";
      expect(variable(name)).toBe(translucent ? `${nord.colors[key]}7f` : nord.colors[key]);
    }
  });

  it.each([
    [100, "#1e1e2ecc"],
    [60, "#1e1e2e99"],
  ])("keeps a custom eight-digit background opaque part at opacity %i", (opacity, editorBg) => {
    const custom: ThemeRecord = {
      id: "custom",
      name: "Mine",
      colors: { ...theme("dark").colors, editorBg: "#1e1e2ecc" },
    };
    applyTheme(custom, opacity);
    expect(root.getAttribute("data-theme")).toBe("custom");
    expect(variable("--editor-bg")).toBe(editorBg);
  });
});

describe("radius and cursor application", () => {
  it.each([
    [0, "0px"],
    [6, "6px"],
    [20, "20px"],
  ])("writes the radii %i as %s", (px, text) => {
    applyUiRadius(px);
    applyWindowRadius(px + 1);
    expect(variable("--ui-radius")).toBe(text);
    expect(variable("--window-radius")).toBe(`${px + 1}px`);
  });

  it.each([
    [false, true],
    [true, false],
  ])("with blink %s marks the body with cursor-blink-off: %s", (blink, marked) => {
    applyCursorBlink(!blink);
    applyCursorBlink(blink);
    expect(document.body.classList.contains("cursor-blink-off")).toBe(marked);
  });
});
