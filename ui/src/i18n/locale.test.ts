import { get } from "svelte/store";
import { afterEach, describe, expect, it } from "vitest";

import { currentLocale, locale, setLocale, t } from "./locale";

describe("the interface language", () => {
  afterEach(() => {
    setLocale("en");
  });

  it.each([
    ["ja", "保存", "{count} 文字"],
    ["en", "Save", "{count} chars"],
  ] as const)("switching to %s tells observers at once and retranslates", (code, save, chars) => {
    setLocale(code === "en" ? "ja" : "en");
    const seenLocales: string[] = [];
    const seenSaves: string[] = [];
    const stopLocale = locale.subscribe((value) => seenLocales.push(value));
    const stopT = t.subscribe((translator) => seenSaves.push(translator("toolbar.save")));

    setLocale(code);

    expect(seenLocales.at(-1)).toBe(code);
    expect(seenSaves.at(-1)).toBe(save);
    expect(seenSaves).toHaveLength(2);
    expect(get(t)("statusbar.chars")).toBe(chars);
    expect(currentLocale()).toBe(code);
    stopLocale();
    stopT();
  });

  it("runs the after-switch hook once, with the new language already in place", () => {
    const seenByHook: string[] = [];
    setLocale("ja", () => seenByHook.push(currentLocale()));
    expect(seenByHook).toEqual(["ja"]);
  });
});
