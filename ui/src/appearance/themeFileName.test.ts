import { describe, expect, it } from "vitest";

import { listedThemeName, themeFileName } from "./themeFileName";

describe("themeFileName", () => {
  it.each([
    ["My Theme", "My Theme.korvane-theme.json"],
    ["Rosé Pine Moon", "Ros_ Pine Moon.korvane-theme.json"],
    ["夜桜テーマ", "夜桜テーマ.korvane-theme.json"],
    ["ひらがな・カタカナ", "ひらがな・カタカナ.korvane-theme.json"],
    ["ＡＢＣ１２３", "ＡＢＣ１２３.korvane-theme.json"],
    ["Night 🌙", "Night __.korvane-theme.json"],
    ["a/b.c", "a_b_c.korvane-theme.json"],
    ["..\\up", "___up.korvane-theme.json"],
    ["tab\there", "tab_here.korvane-theme.json"],
    ["nul\u0000", "nul_.korvane-theme.json"],
    ["snake_case-and-dash", "snake_case-and-dash.korvane-theme.json"],
    ["", ".korvane-theme.json"],
  ])("names the file of %j %j", (name, file) => {
    expect(themeFileName(name)).toBe(file);
  });

  it("keeps the edges of the kept ranges and replaces their neighbours", () => {
    const name = String.fromCharCode(0x303f, 0x3040, 0x9fff, 0xa000, 0xfeff, 0xff00, 0xffef, 0xfff0);
    expect(themeFileName(name)).toBe("_\u3040\u9fff__\uff00\uffef_.korvane-theme.json");
  });
});

describe("listedThemeName", () => {
  it.each([
    ["Work.korvane-theme.json", "Work"],
    ["a.korvane-theme.json.korvane-theme.json", "a.korvane-theme.json"],
    [".korvane-theme.json", ""],
  ])("lists %j as %j", (file, name) => {
    expect(listedThemeName(file)).toBe(name);
  });
});
