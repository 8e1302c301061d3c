import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { translate } from "../i18n/catalog";
import { setLocale } from "../i18n/locale";
import SettingsPanel from "./SettingsPanel.svelte";
// The fixed font list as the panel offers it, value and shown text, written out in order.
import fixedFonts from "./fixtures/settings-fonts.json";

const mounted: ReturnType<typeof mount>[] = [];

beforeEach(() => setLocale("en"));

afterEach(() => {
  for (const component of mounted.splice(0)) unmount(component);
  document.body.replaceChildren();
  setLocale("en");
});

const values = {
  fontFamily: "monospace",
  fontSize: 14,
  tabSize: 4,
  lineHeight: 1.6,
  wordWrap: false,
  lineNumbers: true,
  showTabs: false,
  showLineEndings: false,
  cursorBlink: true,
  theme: "dark",
  windowRadius: 8,
  uiRadius: 6,
  uiOpacity: 100,
};

const callbackNames = [
  "onfontfamilychange",
  "onfontsizechange",
  "ontabsizechange",
  "onlineheightchange",
  "onwordwrapchange",
  "onlinenumberschange",
  "onshowtabschange",
  "onshowlineendingschange",
  "oncursorblinkchange",
  "onthemechange",
  "onwindowradiuschange",
  "onuiradiuschange",
  "onuiopacitychange",
  "onlocalechange",
  "onOpenThemeEditor",
  "onclose",
] as const;

/** Shows the panel with `changes` over the default values; answers it and the reports it made. */
function showPanel(changes: Partial<typeof values> = {}) {
  const reports: [string, ...unknown[]][] = [];
  const callbacks = Object.fromEntries(
    callbackNames.map((name) => [name, (...args: unknown[]) => reports.push([name, ...args])]),
  );
  const target = document.body.appendChild(document.createElement("div"));
  mounted.push(
    mount(SettingsPanel, { target, props: { settings: { ...values, ...changes }, ...callbacks } as never }),
  );
  flushSync();
  const row = (label: string) =>
    [...target.querySelectorAll<HTMLElement>(".row")].find(
      (element) => element.querySelector(".label")?.textContent?.trim() === label,
    )!;
  const press = (element: Element | null | undefined) => {
    (element as HTMLElement).click();
    flushSync();
  };
  const slide = (label: string, value: string) => {
    const input = row(label).querySelector("input")!;
    input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const choose = (label: string, value: string) => {
    const select = row(label).querySelector("select")!;
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  };
  const button = (label: string, text: string) =>
    [...row(label).querySelectorAll("button")].find((element) => element.textContent?.trim() === text);
  return { target, reports, row, press, slide, choose, button };
}

describe("the settings panel", () => {
  it("shows its title, the close button and the three sections with their rows", () => {
    const { target, press, reports } = showPanel();
    expect(target.querySelector(".header .title")?.textContent).toBe("Settings");
    expect([...target.querySelectorAll(".section")].map((section) => section.textContent)).toEqual([
      "Editor",
      "Appearance",
      "Language",
    ]);
    expect([...target.querySelectorAll(".row .label")].map((label) => label.textContent)).toEqual([
      "Font",
      "Font size",
      "Tab width",
      "Line height",
      "Word wrap",
      "Line numbers",
      "Show tabs (→)",
      "Show line endings",
      "Cursor",
      "Theme",
      "Window corner radius",
      "UI radius",
      "UI opacity",
      "Customize theme",
      "Language",
    ]);
    press(target.querySelector('button[aria-label="Close"]'));
    expect(reports).toEqual([["onclose"]]);
  });

  it("offers the fixed font list and reports the chosen font", () => {
    const { row, choose, reports } = showPanel({ fontFamily: "Fira Code" });
    const select = row("Font").querySelector("select")!;
    const offered = [...select.options].map((option) => [option.value, option.textContent]);
    expect(offered).toEqual(Object.entries(fixedFonts));
    expect(select.value).toBe("Fira Code");
    choose("Font", "JetBrains Mono");
    expect(reports).toEqual([["onfontfamilychange", "JetBrains Mono"]]);
  });

  it("selects no font when the font is outside the fixed list", () => {
    const { row } = showPanel({ fontFamily: "Noto Sans Mono CJK JP" });
    expect(row("Font").querySelector("select")!.selectedIndex).toBe(-1);
  });

  it.each([
    [8, "Decrease font size", 8],
    [8, "Increase font size", 9],
    [14, "Decrease font size", 13],
    [31, "Increase font size", 32],
    [32, "Increase font size", 32],
  ])("steps the font size from %i with %s to %i", (size, label, reported) => {
    const { row, press, reports } = showPanel({ fontSize: size });
    expect(row("Font size").querySelector(".stepper-value")?.textContent).toBe(`${size}px`);
    press(row("Font size").querySelector(`button[aria-label="${label}"]`));
    expect(reports).toEqual([["onfontsizechange", reported]]);
  });

  it("marks the tab width and the cursor style in use and reports a press", () => {
    const { row, button, press, reports } = showPanel({ tabSize: 8, cursorBlink: false });
    const active = (label: string) =>
      [...row(label).querySelectorAll(".segment.active")].map((element) => element.textContent);
    expect([active("Tab width"), active("Cursor")]).toEqual([["8"], ["Solid"]]);
    press(button("Tab width", "2"));
    press(button("Cursor", "Blink"));
    expect(reports).toEqual([
      ["ontabsizechange", 2],
      ["oncursorblinkchange", true],
    ]);
  });

  it("shows each switch as a switch whose press reports the opposite", () => {
    const { row, press, reports } = showPanel({ wordWrap: true, lineNumbers: false });
    const toggle = (label: string) => row(label).querySelector<HTMLElement>('[role="switch"]')!;
    const states = ["Word wrap", "Line numbers", "Show tabs (→)", "Show line endings"].map((label) => [
      toggle(label).getAttribute("aria-checked"),
      toggle(label).classList.contains("on"),
    ]);
    expect(states).toEqual([
      ["true", true],
      ["false", false],
      ["false", false],
      ["false", false],
    ]);
    for (const label of ["Word wrap", "Line numbers", "Show tabs (→)", "Show line endings"])
      press(toggle(label));
    expect(reports).toEqual([
      ["onwordwrapchange", false],
      ["onlinenumberschange", true],
      ["onshowtabschange", true],
      ["onshowlineendingschange", true],
    ]);
  });

  it("reports each slider movement as a number, with the value shown beside it", () => {
    const { row, slide, reports } = showPanel({ lineHeight: 2, uiOpacity: 35, windowRadius: 0 });
    expect(
      ["Line height", "Window corner radius", "UI radius", "UI opacity"].map(
        (label) => row(label).querySelector(".value")?.textContent,
      ),
    ).toEqual(["2.0", "0px", "6px", "35%"]);
    const opacity = row("UI opacity").querySelector("input")!;
    expect([opacity.min, opacity.max, opacity.step, opacity.value]).toEqual(["20", "100", "5", "35"]);
    slide("Line height", "1.7");
    slide("Window corner radius", "24");
    slide("UI radius", "3");
    for (const step of ["40", "45", "50"]) slide("UI opacity", step);
    expect(reports).toEqual([
      ["onlineheightchange", 1.7],
      ["onwindowradiuschange", 24],
      ["onuiradiuschange", 3],
      ["onuiopacitychange", 40],
      ["onuiopacitychange", 45],
      ["onuiopacitychange", 50],
    ]);
  });

  it("lists the eleven built-in themes, and Custom only while the theme is custom", () => {
    const builtIn = showPanel({ theme: "dracula" });
    const select = builtIn.row("Theme").querySelector("select")!;
    expect(select.options).toHaveLength(11);
    expect(select.options[select.selectedIndex]?.textContent).toBe("Dracula");
    const custom = showPanel({ theme: "custom" });
    const customSelect = custom.row("Theme").querySelector("select")!;
    expect(customSelect.options).toHaveLength(12);
    expect([customSelect.selectedIndex, customSelect.options[11]?.textContent]).toEqual([11, "Custom"]);
    custom.choose("Theme", "nord");
    expect(custom.reports).toEqual([["onthemechange", "nord"]]);
  });

  it("opens the theme editor from the customize button", () => {
    const { row, press, reports } = showPanel();
    const customize = row("Customize theme").querySelector("button")!;
    expect([customize.textContent, customize.title]).toEqual(["✏ Customize theme", "✏ Customize theme"]);
    press(customize);
    expect(reports).toEqual([["onOpenThemeEditor"]]);
  });

  it("marks the current language, reports a switch, and shows every label in Japanese at once", () => {
    const { target, row, button, press, reports } = showPanel();
    expect([...row("Language").querySelectorAll(".segment")].map((element) => element.textContent)).toEqual([
      "EN",
      "JA",
    ]);
    expect(button("Language", "EN")?.classList.contains("active")).toBe(true);
    press(button("Language", "JA"));
    expect(reports).toEqual([["onlocalechange", "ja"]]);
    setLocale("ja");
    flushSync();
    const texts = (selector: string) =>
      [...target.querySelectorAll(selector)].map((element) => element.textContent);
    const ja = (...keys: string[]) => keys.map((key) => translate("ja", key));
    expect(texts(".header .title")).toEqual(ja("settings.title"));
    expect(texts(".section")).toEqual(
      ja("settings.sectionEditor", "settings.sectionAppearance", "settings.sectionLanguage"),
    );
    const rows =
      "fontFamily fontSize tabWidth lineHeight wordWrap lineNumbers showTabs showLineEndings cursor theme windowRadius uiRadius uiOpacity customizeTheme language";
    expect(texts(".row .label")).toEqual(ja(...rows.split(" ").map((row) => `settings.${row}`)));
    expect(texts(".segment")).toEqual([
      "2",
      "4",
      "8",
      ...ja("settings.cursorBlink", "settings.cursorSolid"),
      "EN",
      "JA",
    ]);
    expect(texts("option")[0]).toBe(translate("ja", "theme.fontDefault"));
    expect(texts(".customize")).toEqual([`✏ ${translate("ja", "settings.customizeTheme")}`]);
    expect(target.querySelector(".header button")?.getAttribute("aria-label")).toBe(
      translate("ja", "common.close"),
    );
    expect(
      [...row(translate("ja", "settings.fontSize")).querySelectorAll(".stepper button")].map((button) =>
        button.getAttribute("aria-label"),
      ),
    ).toEqual(ja("toolbar.fontDecrease", "toolbar.fontIncrease"));
    expect(
      [...target.querySelectorAll("[role=group]")].map((group) => group.getAttribute("aria-label")),
    ).toEqual(ja("settings.tabWidth", "settings.cursor", "settings.language"));
    expect(target.querySelector(".segment.active")?.textContent).toBe("4");
    expect([...target.querySelectorAll(".segment.active")].at(-1)?.textContent).toBe("JA");
  });
});
