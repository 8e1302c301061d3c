import { afterEach, describe, expect, it } from "vitest";

import { builtInTheme, type ThemeRecord } from "./themes";
import { applyWindowTheme } from "./windowTheme";

const light = builtInTheme("light")!;
const withBackgrounds = (editorBg: string, toolbarBg = light.colors.toolbarBg): ThemeRecord => ({
  ...light,
  id: "custom",
  colors: { ...light.colors, editorBg, toolbarBg },
});
const root = document.documentElement;
const variable = (name: string) => root.style.getPropertyValue(name);

afterEach(() => root.removeAttribute("style"));

describe("applyWindowTheme", () => {
  it.each([
    ["an opaque theme at 100", light, 100, "", "#fafafa"],
    ["a frosted theme at 100", withBackgrounds("#fafafacc"), 100, "blur(20px) saturate(1.6)", "#fafafacc"],
    [
      "a theme frosted through one background",
      withBackgrounds("#fafafa", "#ffffff80"),
      100,
      "blur(20px) saturate(1.6)",
      "#fafafa",
    ],
    ["a theme frosted and set back to ff", withBackgrounds("#fafafaFF"), 100, "", "#fafafaFF"],
    ["a frosted theme at 60", withBackgrounds("#fafafacc"), 60, "blur(16px) saturate(1.5)", "#fafafa99"],
    ["an opaque theme at 60", light, 60, "blur(16px) saturate(1.5)", "#fafafa99"],
  ])("gives %s its backdrop filter and background", (_, theme, opacity, filter, background) => {
    root.style.setProperty("--backdrop-filter", "blur(1px)");
    applyWindowTheme(theme, opacity);
    expect(variable("--backdrop-filter")).toBe(filter);
    expect(variable("--editor-bg")).toBe(background);
  });
});
