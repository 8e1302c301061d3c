import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

import { readThemeFile, themeFileText } from "./themeFile";
import { builtInTheme, type ThemeRecord } from "./themes";

const fixture = readFileSync(join(__dirname, "fixtures/nord-frost.korvane-theme.json"), "utf8");

/** The fixture's theme, its own members and its colours out of the file's order; the others as carried. */
const frostedNord = {
  colors: {
    scrollbarTrack: "#2e3440",
    scrollbarThumb: "#4c566a",
    statusbarFg: "#81a1c1",
    statusbarBg: "#252932cc",
    toolbarButtonHoverBg: "#3b4252",
    toolbarBorder: "#3b4252",
    toolbarFg: "#d8dee9",
    toolbarBg: "#282c34cc",
    editorGutterActiveFg: "#81a1c1",
    editorGutterFg: "#4c566a",
    editorGutterBg: "#2e3440",
    editorActiveLineBg: "#3b4252",
    editorCursorColor: "#ABCDEF",
    editorSelectionBg: "#434c5e",
    editorFg: "#d8dee9",
    editorBg: "#2e3440cc",
  },
  name: '北欧 "Nord" テーマ',
  id: "custom",
  author: { name: "Mika", tags: ["cool", "blue"] },
  note: "tab\there, back\\slash",
} as unknown as ThemeRecord;

describe("themeFileText", () => {
  it("writes the file byte for byte: members in order, two-space levels, non-ASCII as itself, no final newline", () => {
    expect(themeFileText(frostedNord)).toBe(fixture);
  });

  it("begins with the version on its own line and ends with the closing brace", () => {
    const text = themeFileText(builtInTheme("nord")!);
    expect(text.startsWith('{\n  "version": 1,\n  "theme": {\n    "id": "nord",\n')).toBe(true);
    expect(text.endsWith("\n  }\n}")).toBe(true);
  });

  it("keeps colour keys it does not know after the sixteen", () => {
    const theme = { ...frostedNord, colors: { extraGlow: "#ffffff", ...frostedNord.colors } };
    const colors = Object.keys(JSON.parse(themeFileText(theme)).theme.colors);
    expect(colors.at(0)).toBe("editorBg");
    expect(colors.at(-1)).toBe("extraGlow");
  });
});

describe("readThemeFile", () => {
  it("reads the fixture back with the members it does not know, and writes it again unchanged", () => {
    const reading = readThemeFile(fixture);
    expect(reading.kind).toBe("theme");
    if (reading.kind !== "theme") return;
    expect(reading.theme).toMatchObject({
      id: "custom",
      name: '北欧 "Nord" テーマ',
      author: { name: "Mika" },
    });
    expect(themeFileText(reading.theme)).toBe(fixture);
  });

  const valid = JSON.parse(fixture) as { version: unknown; theme: Record<string, unknown> };
  const withTheme = (change: (theme: Record<string, unknown>) => void, version: unknown = 1) => {
    const theme = structuredClone(valid.theme);
    change(theme);
    return JSON.stringify({ version, theme });
  };
  const withColor = (key: string, value: unknown) =>
    withTheme((theme) => ((theme.colors as Record<string, unknown>)[key] = value));

  it.each([
    ["the version as the text 1", "invalid", withTheme(() => undefined, "1")],
    ["version 2", "invalid", withTheme(() => undefined, 2)],
    ["no version", "invalid", JSON.stringify({ theme: valid.theme })],
    ["no theme", "invalid", JSON.stringify({ version: 1 })],
    ["a null theme", "invalid", JSON.stringify({ version: 1, theme: null })],
    ["a theme that is an array", "invalid", JSON.stringify({ version: 1, theme: [] })],
    ["a file that is an array", "invalid", "[1]"],
    ["a file that is a number", "invalid", "1"],
    ["no id", "invalid", withTheme((theme) => delete theme.id)],
    ["a name that is a number", "invalid", withTheme((theme) => (theme.name = 7))],
    ["no colours", "invalid", withTheme((theme) => delete theme.colors)],
    [
      "a colour missing",
      "invalid",
      withTheme((theme) => delete (theme.colors as Record<string, unknown>).toolbarFg),
    ],
    ["a colour url(x)", "invalid", withColor("editorBg", "url(x)")],
    ["a colour that fetches", "invalid", withColor("editorBg", "#000 url(https://example.com/x)")],
    ["a colour of three digits", "invalid", withColor("editorFg", "#abc")],
    ["a colour of seven digits", "invalid", withColor("editorFg", "#abcdef1")],
    ["a colour with a line after it", "invalid", withColor("editorFg", "#abcdef\n")],
    ["a colour that is a number", "invalid", withColor("editorFg", 0xabcdef)],
    ["a named colour", "invalid", withColor("editorFg", "red")],
    ["upper-case eight digits", "theme", withColor("editorFg", "#ABCDEF12")],
    ["a colour key it does not know", "theme", withColor("glow", "anything")],
    ["a byte-order mark first", "theme", `\uFEFF${fixture}`],
    ["not JSON", "unparsable", "{ version: 1 }"],
    ["an empty text", "unparsable", ""],
  ])("takes a file with %s as %s", (_, kind, text) => {
    expect(readThemeFile(text).kind).toBe(kind);
  });

  it("gives the reader's description of a text that is not JSON", () => {
    const reading = readThemeFile("{");
    expect(reading.kind === "unparsable" && reading.error.length > 0).toBe(true);
  });
});
