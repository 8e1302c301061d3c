import { describe, expect, it } from "vitest";

import { effectiveThemeId } from "./effectiveTheme";
import { builtInTheme } from "./themes";

const dark = builtInTheme("dark");

describe("effectiveThemeId", () => {
  it.each([
    ["warmPaper", "#1e1e2e", "warmPaper"],
    ["dracula", "#ffffff", "dracula"],
    ["unknown", "#ffffff", "unknown"],
    ["custom", "#808080", "dark"],
    ["custom", "#818181", "light"],
    ["custom", "#fafafacc", "light"],
    ["custom", "#1e1e2e", "dark"],
    ["custom", "#ffffff00", "light"],
  ])("gives %s with background %s as %s", (id, editorBg, effective) => {
    expect(effectiveThemeId(id, { colors: { ...dark?.colors, editorBg } })).toBe(effective);
  });

  it("reads a custom theme without a background as #1e1e1e, a dark one", () => {
    expect(effectiveThemeId("custom", { colors: {} })).toBe("dark");
  });
});
