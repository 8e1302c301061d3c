import { describe, expect, it } from "vitest";

import { builtInTheme } from "../appearance/themes";
import {
  defaultSettings,
  restoreSettings,
  reportSettingsTo,
  settingsRecord,
  steppedFontSize,
  type PanelSettingKey,
} from "./settings";

const stored = {
  theme: "nord",
  fontSize: 32,
  fontFamily: "Fira Code",
  lineNumbers: false,
  wordWrap: true,
  language: "ja",
  uiRadius: 0,
  windowRadius: 24,
  uiOpacity: 20,
  lineHeight: 2.5,
  cursorBlink: false,
  recentFiles: ["/a.txt", "C:\\b.md"],
  tabSize: 8,
  showTabs: true,
  showLineEndings: true,
};

describe("the defaults", () => {
  // Written out as the product has them, so a changed default shows up here.
  it.each([
    ["theme", "dark"],
    ["fontSize", 14],
    ["fontFamily", "monospace"],
    ["lineNumbers", true],
    ["wordWrap", false],
    ["uiRadius", 6],
    ["windowRadius", 8],
    ["uiOpacity", 100],
    ["lineHeight", 1.6],
    ["cursorBlink", true],
    ["recentFiles", []],
    ["tabSize", 4],
    ["showTabs", false],
    ["showLineEndings", false],
  ])("%s starts as %j", (key, value) => {
    expect(defaultSettings[key as keyof typeof defaultSettings]).toEqual(value);
  });

  it("hold those fourteen keys and no other", () => {
    expect(Object.keys(defaultSettings)).toHaveLength(14);
  });
});

describe("taking over the stored settings", () => {
  it("takes every present key unchanged while it lies in its control's range", () => {
    const { settings, theme, language } = restoreSettings(stored);
    expect({ ...settings, language: stored.language }).toEqual(stored);
    expect(theme).toBe(builtInTheme("nord"));
    expect(language).toBe("ja");
  });

  // A hand-edited file: each number is brought inside what its control offers.
  it.each([
    ["fontSize", 0, 8],
    ["fontSize", 4294967295, 32],
    ["fontSize", 72, 32],
    ["fontSize", 20, 20],
    ["lineHeight", 1e-50, 1],
    ["lineHeight", 3e38, 2.5],
    ["lineHeight", 1.8, 1.8],
    ["uiOpacity", 0, 20],
    ["uiOpacity", 150, 100],
    ["uiOpacity", 55, 55],
    ["uiRadius", -4, 0],
    ["uiRadius", 1000, 20],
    ["windowRadius", 1000, 24],
    ["windowRadius", 12, 12],
    ["tabSize", 0, 2],
    ["tabSize", 100, 8],
    ["tabSize", 4, 4],
  ])("a stored %s of %d is read as %d", (key, value, expected) => {
    expect(restoreSettings({ ...stored, [key]: value }).settings[key as keyof typeof defaultSettings]).toBe(
      expected,
    );
  });

  it.each([
    [3, ["/0", "/1", "/2"]],
    [10, ["/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"]],
    [70_000, ["/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"]],
  ])("of %i stored recent files takes the first ten at most", (count, expected) => {
    const recentFiles = Array.from({ length: count }, (_, index) => `/${index}`);
    expect(restoreSettings({ ...stored, recentFiles }).settings.recentFiles).toEqual(expected);
  });

  it.each([
    ["custom", "dark"],
    ["no-such-theme", "dark"],
    ["", "dark"],
    ["solarizedLight", "solarizedLight"],
  ])("a stored theme %j restarts as %j", (id, expected) => {
    const { settings, theme } = restoreSettings({ ...stored, theme: id });
    expect(settings.theme).toBe(expected);
    expect(theme.id).toBe(expected);
  });

  it.each([
    ["en", "en"],
    ["ja", "ja"],
    ["fr", null],
    ["", null],
    ["JA", null],
    [null, null],
    [7, null],
  ])("a stored language %j gives %j", (code, expected) => {
    expect(restoreSettings({ ...stored, language: code }).language).toBe(expected);
  });

  it.each(Object.keys(defaultSettings))("a missing or null %s takes its default", (key) => {
    const defaultValue = defaultSettings[key as keyof typeof defaultSettings];
    const missing: Record<string, unknown> = { ...stored };
    delete missing[key];
    expect(restoreSettings(missing).settings[key as keyof typeof defaultSettings]).toEqual(defaultValue);
    expect(restoreSettings({ ...stored, [key]: null }).settings[key as keyof typeof defaultSettings]).toEqual(
      defaultValue,
    );
  });

  it.each([
    ["fontSize", "14", 14],
    ["fontSize", true, 14],
    ["lineHeight", "2", 1.6],
    ["wordWrap", "true", false],
    ["lineNumbers", 0, true],
    ["theme", 3, "dark"],
    ["fontFamily", ["Fira Code"], "monospace"],
    ["recentFiles", ["/a.txt", 7], []],
    ["recentFiles", "/a.txt", []],
    ["recentFiles", { 0: "/a.txt" }, []],
  ])("a stored %s of the wrong kind, %j, takes its default %j", (key, value, expected) => {
    expect(
      restoreSettings({ ...stored, [key]: value }).settings[key as keyof typeof defaultSettings],
    ).toEqual(expected);
  });

  it.each([null, undefined, "settings", 42, []])(
    "%j gives the defaults: dark, 14, line numbers, no wrap",
    (value) => {
      const { settings, theme, language } = restoreSettings(value);
      expect(settings).toEqual({ ...defaultSettings, recentFiles: [] });
      expect([settings.theme, settings.fontSize, settings.lineNumbers, settings.wordWrap]).toEqual([
        "dark",
        14,
        true,
        false,
      ]);
      expect(theme.id).toBe("dark");
      expect(language).toBeNull();
    },
  );

  it("gives each restore its own recent list", () => {
    const first = restoreSettings({}).settings;
    first.recentFiles.push("/x");
    expect(restoreSettings({}).settings.recentFiles).toEqual([]);
  });
});

describe("the record sent back", () => {
  it("holds the fifteen keys in the settings file's order, with the current language", () => {
    const { settings } = restoreSettings(stored);
    const record = settingsRecord(settings, "en");
    expect(Object.keys(record)).toEqual([
      "theme",
      "fontSize",
      "fontFamily",
      "lineNumbers",
      "wordWrap",
      "language",
      "uiRadius",
      "windowRadius",
      "uiOpacity",
      "lineHeight",
      "cursorBlink",
      "recentFiles",
      "tabSize",
      "showTabs",
      "showLineEndings",
    ]);
    expect(record).toEqual({ ...stored, language: "en" });
  });
});

describe("the side panels' reports", () => {
  it("are named on<key in lower case>change, one per setting a panel shows, and hand over key and value", () => {
    const changes: [PanelSettingKey, unknown][] = [];
    const reports = reportSettingsTo((key, value) => changes.push([key, value]));
    expect(Object.keys(reports)).toEqual([
      "onthemechange",
      "onfontsizechange",
      "onfontfamilychange",
      "onlinenumberschange",
      "onwordwrapchange",
      "onuiradiuschange",
      "onwindowradiuschange",
      "onuiopacitychange",
      "onlineheightchange",
      "oncursorblinkchange",
      "ontabsizechange",
      "onshowtabschange",
      "onshowlineendingschange",
    ]);
    reports.onfontsizechange(20);
    reports.onshowtabschange(true);
    reports.onthemechange("nord");
    expect(changes).toEqual([
      ["fontSize", 20],
      ["showTabs", true],
      ["theme", "nord"],
    ]);
  });
});

describe("font size steps", () => {
  it.each([
    [14, 1, 15],
    [14, -1, 13],
    [31, 1, 32],
    [32, 1, 32],
    [9, -1, 8],
    [8, -1, 8],
    [72, 1, 32],
    [72, -1, 71],
  ] as const)("%d stepped by %d gives %d", (size, step, expected) => {
    expect(steppedFontSize(size, step)).toBe(expected);
  });
});
