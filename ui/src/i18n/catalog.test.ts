import { afterEach, describe, expect, it, vi } from "vitest";

import { detectLocale, fillPlaceholders, languages, translate, type MessageParams } from "./catalog";
import { en, type MessageTable } from "./en";
import { ja } from "./ja";

function keysOf(table: MessageTable, prefix = ""): string[] {
  return Object.entries(table).flatMap(([part, node]) =>
    typeof node === "string" ? [prefix + part] : keysOf(node, `${prefix}${part}.`),
  );
}

describe("translate", () => {
  it.each([
    ["en", "toolbar.save", "Save"],
    ["ja", "toolbar.save", "保存"],
    ["en", "theme.colors.editorBg", "Background"],
    ["ja", "theme.groups.statusbar", "ステータスバー"],
    ["en", "toolbar", "toolbar"],
    ["en", "theme.colors", "theme.colors"],
    ["en", "toolbar.save.label", "toolbar.save.label"],
    ["en", "nothing.save", "nothing.save"],
    ["en", "toolbar.missing", "toolbar.missing"],
    ["en", "", ""],
    ["fr", "toolbar.save", "toolbar.save"],
    ["en", "toString", "toString"],
    ["en", "toolbar.constructor", "toolbar.constructor"],
  ])("looks up %s %j as %j", (lang, key, text) => {
    expect(translate(lang, key)).toBe(text);
  });

  it.each<[string, MessageParams | undefined, string]>([
    ["statusbar.chars", { count: "1,234" }, "1,234 chars"],
    ["statusbar.chars", undefined, "{count} chars"],
    ["statusbar.chars", {}, "{count} chars"],
    ["statusbar.chars", { other: "x" }, "{count} chars"],
    ["statusbar.chars", { count: null }, "{count} chars"],
    ["statusbar.chars", { count: 0 }, "0 chars"],
    ["theme.saveSuccess", { name: "Mine" }, 'Saved "Mine"'],
    ["theme.saveSuccess", { name: "{name}" }, 'Saved "{name}"'],
    [
      "dialog.saveError",
      { error: "Permission denied (os error 13)" },
      "Failed to save file:\nPermission denied (os error 13)",
    ],
  ])("fills %s with %j as %j", (key, params, text) => {
    expect(translate("en", key, params)).toBe(text);
  });

  it.each<[string, MessageParams, string]>([
    ["{a} and {a}", { a: "x" }, "x and x"],
    ["{a}{b}{a}", { a: 1, b: "-" }, "1-1"],
    ["{a} {b}", { a: "x" }, "x {b}"],
    ["{a} {b}", { a: "x", b: null }, "x {b}"],
    ["{ a } {} {a-b}", { a: "x" }, "{ a } {} {a-b}"],
    ["{first_1}", { first_1: true }, "true"],
  ])("fills the text %j with %j as %j", (text, params, filled) => {
    expect(fillPlaceholders(text, params)).toBe(filled);
  });

  it.each([
    ["en", "update.available", ["korvane 0.2.0 is available.", "Download and install now?"]],
    [
      "ja",
      "update.available",
      ["korvane 0.2.0 が利用可能です。", "今すぐダウンロードしてインストールしますか？"],
    ],
    ["en", "dialog.openError", ["Failed to open file:", "boom"]],
    ["ja", "dialog.saveError", ["ファイルを保存できませんでした:", "boom"]],
  ])("gives the two-line text %s %s", (lang, key, lines) => {
    expect(translate(lang, key, { version: "0.2.0", error: "boom" }).split("\n")).toEqual(lines);
  });
});

describe("the tables", () => {
  it("hold exactly the same keys in both languages", () => {
    expect(new Set(keysOf(ja))).toEqual(new Set(keysOf(en)));
  });

  it("hold only texts and sections that have texts", () => {
    for (const key of keysOf(en)) {
      expect(translate("en", key)).not.toBe(key);
      expect(translate("ja", key)).not.toBe(key);
    }
  });

  it("list English then Japanese", () => {
    expect(languages).toEqual([
      { code: "en", label: "EN" },
      { code: "ja", label: "JA" },
    ]);
  });
});

describe("detectLocale", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ["ja-JP", "ja"],
    ["JA", "ja"],
    ["ja", "ja"],
    ["en-US", "en"],
    ["de", "en"],
    ["jv", "en"],
    ["", "en"],
    [undefined, "en"],
  ])("reads the system language tag %j as %s", (tag, lang) => {
    vi.spyOn(navigator, "language", "get").mockReturnValue(tag as string);
    expect(detectLocale()).toBe(lang);
  });
});
