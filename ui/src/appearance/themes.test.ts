import { describe, expect, it } from "vitest";

import { builtInTheme, builtInThemes, colorKeys, defaultTheme, isLightThemeId } from "./themes";

// Each row: id, name, then the sixteen colours in key order (editor eight, then toolbar,
// status bar and scroll bar eight), exactly as the product's theme tables give them.
const themeTable: readonly (readonly string[])[] = [
  [
    "dark",
    "korvane Dark (Catppuccin Mocha)",
    "#1e1e2e #cdd6f4 #313244 #f5c2e7 #252535 #1e1e2e #585b70 #a6adc8",
    "#181825 #cdd6f4 #313244 #313244 #11111b #a6adc8 #45475a #1e1e2e",
  ],
  [
    "light",
    "korvane Light",
    "#fafafa #1a1a1a #b3d4f5 #333333 #f0f0f0 #f4f4f4 #aaaaaa #555555",
    "#ffffff #333333 #e0e0e0 #f0f0f0 #e8e8e8 #555555 #cccccc #f4f4f4",
  ],
  [
    "nord",
    "Nord",
    "#2e3440 #d8dee9 #434c5e #88c0d0 #3b4252 #2e3440 #4c566a #81a1c1",
    "#282c34 #d8dee9 #3b4252 #3b4252 #252932 #81a1c1 #4c566a #2e3440",
  ],
  [
    "rosePine",
    "Rosé Pine Moon",
    "#232136 #e0def4 #44415a #eb6f92 #2a2740 #232136 #6e6a86 #908caa",
    "#1f1d2e #e0def4 #44415a #44415a #191724 #908caa #6e6a86 #232136",
  ],
  [
    "solarizedLight",
    "Solarized Light",
    "#fdf6e3 #657b83 #eee8d5 #268bd2 #eee8d5 #f5f0e6 #93a1a1 #657b83",
    "#eee8d5 #586e75 #d3cbb6 #ddd6c3 #ddd6c3 #586e75 #d3cbb6 #eee8d5",
  ],
  [
    "githubDark",
    "GitHub Dark",
    "#0d1117 #e6edf3 #264f78 #58a6ff #161b22 #0d1117 #484f58 #8b949e",
    "#010409 #e6edf3 #30363d #161b22 #010409 #8b949e #30363d #0d1117",
  ],
  [
    "dracula",
    "Dracula",
    "#282a36 #f8f8f2 #44475a #ff79c6 #313341 #282a36 #6272a4 #bd93f9",
    "#21222c #f8f8f2 #44475a #44475a #191a21 #6272a4 #44475a #282a36",
  ],
  [
    "sakuraNight",
    "Sakura Night",
    "#1a0e1a #f0d6e8 #3d1f3d #ff8fa3 #230f23 #1a0e1a #7a4a6e #e8a0c8",
    "#130b13 #f0d6e8 #3d1f3d #3d1f3d #0d070d #c88ab8 #4d2a4d #1a0e1a",
  ],
  [
    "midnightBlue",
    "Midnight Blue",
    "#0a0f1e #dce8ff #1e3a6e #4d9fff #0d1426 #080c18 #2a4a80 #7ab0ff",
    "#060a14 #dce8ff #1a2a4a #1a2a4a #030508 #5a90e0 #1e3060 #0a0f1e",
  ],
  [
    "warmPaper",
    "Warm Paper",
    "#f5f0e8 #3c2d1c #d4c4a8 #8b4513 #ede8df #ede5d8 #b0956e #6b4422",
    "#e8dfd0 #3c2d1c #c8b89a #d8cbb8 #d0c0a5 #5a3a1e #c0a880 #e8dfd0",
  ],
  [
    "terminalGreen",
    "Terminal Green",
    "#0c0c0c #00ff41 #003300 #00ff41 #0a1a0a #0c0c0c #006600 #00cc33",
    "#080808 #00cc33 #004400 #001a00 #050505 #009922 #004400 #0c0c0c",
  ],
];

const keyTable = [
  ["editorBg", "editor", "--editor-bg"],
  ["editorFg", "editor", "--editor-fg"],
  ["editorSelectionBg", "editor", "--editor-selection-bg"],
  ["editorCursorColor", "editor", "--editor-cursor-color"],
  ["editorActiveLineBg", "editor", "--editor-active-line-bg"],
  ["editorGutterBg", "editor", "--editor-gutter-bg"],
  ["editorGutterFg", "editor", "--editor-gutter-fg"],
  ["editorGutterActiveFg", "editor", "--editor-gutter-active-fg"],
  ["toolbarBg", "toolbar", "--toolbar-bg"],
  ["toolbarFg", "toolbar", "--toolbar-fg"],
  ["toolbarBorder", "toolbar", "--toolbar-border"],
  ["toolbarButtonHoverBg", "toolbar", "--toolbar-button-hover-bg"],
  ["statusbarBg", "statusbar", "--statusbar-bg"],
  ["statusbarFg", "statusbar", "--statusbar-fg"],
  ["scrollbarThumb", "scrollbar", "--scrollbar-thumb"],
  ["scrollbarTrack", "scrollbar", "--scrollbar-track"],
];

describe("the theme model", () => {
  it("orders the colour keys with their groups and view variables", () => {
    expect(colorKeys.map(({ key, group, variable }) => [key, group, variable])).toEqual(keyTable);
  });

  it("lists the eleven built-in themes in order", () => {
    expect(builtInThemes.map((theme) => [theme.id, theme.name])).toEqual(
      themeTable.map(([id, name]) => [id, name]),
    );
  });

  it.each(themeTable)("holds every colour of %s", (id, _name, editor, rest) => {
    const colours = `${editor} ${rest}`.split(" ");
    const expected = Object.fromEntries(keyTable.map(([key], at) => [key, colours[at]]));
    expect(builtInTheme(id)?.colors).toEqual(expected);
    expect(Object.keys(builtInTheme(id)?.colors ?? {})).toEqual(keyTable.map(([key]) => key));
  });

  it.each([
    ["nord", "Nord"],
    ["warmPaper", "Warm Paper"],
    ["custom", undefined],
    ["Dark", undefined],
    ["", undefined],
    ["toString", undefined],
  ])("looks up %j by id", (id, name) => {
    expect(builtInTheme(id)?.name).toBe(name);
  });

  it("starts from the dark theme", () => {
    expect(defaultTheme.id).toBe("dark");
    expect(defaultTheme).toBe(builtInThemes[0]);
  });

  it.each([
    ["light", true],
    ["solarizedLight", true],
    ["warmPaper", true],
    ["dark", false],
    ["dracula", false],
    ["custom", false],
    ["Light", false],
  ])("counts %s as light: %s", (id, light) => {
    expect(isLightThemeId(id)).toBe(light);
  });

  it("keeps the built-in records constant", () => {
    const nord = builtInTheme("nord");
    expect(Object.isFrozen(nord) && Object.isFrozen(nord?.colors) && Object.isFrozen(builtInThemes)).toBe(
      true,
    );
  });
});
