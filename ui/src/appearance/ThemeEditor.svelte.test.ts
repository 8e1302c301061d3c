import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { setLocale } from "../i18n/locale";
import { defaultSettings } from "../settings/settings";
import { installFakeBridge, type BridgeCall } from "../shell/testBridge";
import ThemeEditor from "./ThemeEditor.svelte";
import { builtInTheme, defaultTheme, type ThemeRecord } from "./themes";

const nord = builtInTheme("nord")!;
const mounted: ReturnType<typeof mount>[] = [];
let calls: BridgeCall[];
let store: string[];
let fonts: unknown;

beforeEach(() => {
  setLocale("en");
  store = [];
  fonts = ["JetBrains Mono", "Noto Sans Mono CJK JP"];
  calls = installFakeBridge((call) => {
    switch (call.cmd) {
      case "list_custom_themes":
        return store;
      case "list_system_fonts":
        return fonts;
      case "save_custom_theme":
        store = [...store, call.args.filename as string].sort();
        return null;
      case "shell:dialog.ask":
        return false;
      default:
        return null;
    }
  });
});

afterEach(() => {
  for (const component of mounted.splice(0)) unmount(component);
  document.body.replaceChildren();
  setLocale("en");
});

interface Inputs {
  currentTheme: ThemeRecord;
  /** The shown settings that differ from the defaults. */
  settings?: Partial<typeof defaultSettings>;
}

/** Shows the editor as the workspace does: every reported theme becomes `currentTheme`. */
async function showEditor(inputs: Inputs) {
  const reports: [string, unknown][] = [];
  // The window's theme is held as the workspace holds it: the very record reported comes back.
  let currentTheme = $state.raw(inputs.currentTheme);
  const props = {
    settings: { ...defaultSettings, ...inputs.settings },
    get currentTheme() {
      return currentTheme;
    },
    set currentTheme(theme: ThemeRecord) {
      currentTheme = theme;
    },
    onthemechange: (theme: ThemeRecord) => {
      reports.push(["theme", theme]);
      currentTheme = theme;
    },
    onfontfamilychange: (font: string) => reports.push(["font", font]),
    onlineheightchange: (height: number) => reports.push(["lineHeight", height]),
    onuiradiuschange: (px: number) => reports.push(["radius", px]),
    oncursorblinkchange: (blink: boolean) => reports.push(["cursorBlink", blink]),
    onclose: () => reports.push(["close", null]),
  };
  const target = document.body.appendChild(document.createElement("div"));
  mounted.push(mount(ThemeEditor, { target, props }));
  flushSync();
  await vi.waitFor(() => expect(target.querySelectorAll("#theme-font option").length).toBeGreaterThan(1));
  const el = <T extends Element = HTMLElement>(selector: string) => target.querySelector<T>(selector)!;
  const click = (element: Element) => {
    (element as HTMLElement).click();
    flushSync();
  };
  const button = (text: string) =>
    [...target.querySelectorAll<HTMLButtonElement>("button")].find(
      (element) => element.textContent?.trim() === text,
    )!;
  const themes = () => reports.filter(([kind]) => kind === "theme").map(([, theme]) => theme as ThemeRecord);
  return { target, props, reports, themes, el, click, button };
}

const hexField = (target: HTMLElement, key: string) =>
  target.querySelector(`#color-${key}`)!.parentElement!.querySelector<HTMLInputElement>("input.hex")!;

describe("the theme editor panel", () => {
  it("lays out its sections in order with the labels and element ids the page ties them by", async () => {
    const { target, el } = await showEditor({ currentTheme: nord });
    expect(el(".header .title").textContent).toBe("Theme Editor");
    expect([...target.querySelectorAll(".section-label")].map((label) => label.textContent)).toEqual([
      "Start from base theme",
      "Editor font",
      "Window effect",
      "Line height",
      "UI border radius",
      "Cursor",
      "Theme name",
      "Editor",
      "Toolbar",
      "Status bar",
      "Scrollbar",
    ]);
    expect(target.querySelectorAll(".color-row")).toHaveLength(16);
    expect(el<HTMLLabelElement>('label[for="color-editorGutterActiveFg"]').textContent).toBe(
      "Active gutter text",
    );
    // Each row's controls are named with their group, since three groups have a "Background".
    expect(
      ["editorBg", "toolbarBg", "statusbarBg"].flatMap((key) => [
        el(`#color-${key}`).getAttribute("aria-label"),
        hexField(target, key).getAttribute("aria-label"),
      ]),
    ).toEqual([
      "Editor background",
      "Editor background, hex code",
      "Toolbar background",
      "Toolbar background, hex code",
      "Status bar background",
      "Status bar background, hex code",
    ]);
    expect([
      el<HTMLInputElement>("#theme-name").value,
      el<HTMLInputElement>("#theme-name").placeholder,
    ]).toEqual(["Nord", "My Theme"]);
    expect(target.querySelector("#bg-opacity")).toBeNull();
    expect(target.querySelector(".saved")).toBeNull();
    expect([el<HTMLInputElement>("#color-editorBg").value, hexField(target, "editorBg").value]).toEqual([
      "#2e3440",
      "#2e3440",
    ]);
  });

  it("shows each base theme with its own swatch and starts from the one pressed", async () => {
    const { target, el, click, themes } = await showEditor({ currentTheme: defaultTheme });
    const bases = [...target.querySelectorAll<HTMLButtonElement>(".base")];
    expect(bases).toHaveLength(11);
    expect(bases.map((base) => base.title)[3]).toBe("Rosé Pine Moon");
    const swatch = bases[2]!.querySelector<HTMLElement>(".swatch")!;
    expect([swatch.textContent, swatch.style.background, swatch.style.color]).toEqual([
      "A",
      "rgb(46, 52, 64)",
      "rgb(216, 222, 233)",
    ]);
    click(bases[2]!);
    expect(themes()).toEqual([{ ...nord, id: "custom" }]);
    expect(el<HTMLInputElement>("#theme-name").value).toBe("Nord");
  });

  it("offers the installed fonts after monospace, and keeps a font it does not list in the preview", async () => {
    const { target, el, reports } = await showEditor({
      currentTheme: nord,
      settings: { fontFamily: "Fira Code" },
    });
    const select = el<HTMLSelectElement>("#theme-font");
    expect([...select.options].map((option) => option.textContent)).toEqual([
      "monospace (default)",
      "JetBrains Mono",
      "Noto Sans Mono CJK JP",
    ]);
    expect(select.selectedIndex).toBe(-1);
    expect(el(".preview").style.fontFamily).toBe('"Fira Code", monospace');
    select.value = "JetBrains Mono";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    flushSync();
    expect(reports).toEqual([["font", "JetBrains Mono"]]);
    expect(target.querySelector<HTMLElement>(".preview")!.style.fontFamily).toBe(
      '"JetBrains Mono", monospace',
    );
  });

  it.each([
    ["Fira Code", '"Fira Code", monospace'],
    ["0xProto", '"0xProto", monospace'],
    ["Back\\slash Mono", '"Back\\\\slash Mono", monospace'],
    ["monospace", "monospace, monospace"],
  ])("previews the font %j with the monospace fallback as %j", async (font, previewed) => {
    const { el } = await showEditor({ currentTheme: nord, settings: { fontFamily: font } });
    expect(el(".preview").style.fontFamily).toBe(previewed);
  });

  it("shows the opacity slider while Frost is on, and its value as the backgrounds' alpha", async () => {
    const { target, el, click, button, themes } = await showEditor({ currentTheme: defaultTheme });
    click(button("Frost"));
    expect(button("Frost").classList.contains("active")).toBe(true);
    const slider = el<HTMLInputElement>("#bg-opacity");
    expect([slider.value, el(".slider-row .value").textContent]).toEqual(["80", "80%"]);
    slider.value = "35";
    slider.dispatchEvent(new Event("input", { bubbles: true }));
    flushSync();
    expect(el(".slider-row .value").textContent).toBe("35%");
    expect(themes().at(-1)!.colors.editorBg).toBe("#1e1e2e59");
    expect(hexField(target, "editorBg").value).toBe("#1e1e2e59");
    click(button("None"));
    expect(target.querySelector("#bg-opacity")).toBeNull();
    expect(themes().at(-1)!.colors.toolbarBg).toBe("#181825ff");
  });

  it("commits the hex field on Enter and on leaving it, and puts a colour back that is not one", async () => {
    const { target, themes } = await showEditor({ currentTheme: defaultTheme });
    const field = hexField(target, "editorFg");
    field.value = "#ABCDEF";
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    field.dispatchEvent(new FocusEvent("blur"));
    flushSync();
    expect(themes().map((theme) => theme.colors.editorFg)).toEqual(["#ABCDEF"]);
    field.value = "#abc";
    field.dispatchEvent(new FocusEvent("blur"));
    flushSync();
    expect(field.value).toBe("#ABCDEF");
    expect(themes()).toHaveLength(1);
  });

  it("keeps a colour's alpha when its picker moves", async () => {
    const frosted = { ...defaultTheme, colors: { ...defaultTheme.colors, editorBg: "#1e1e2ecc" } };
    const { target, el, themes } = await showEditor({ currentTheme: frosted });
    const picker = el<HTMLInputElement>("#color-editorBg");
    expect(picker.value).toBe("#1e1e2e");
    picker.value = "#102030";
    picker.dispatchEvent(new Event("input", { bubbles: true }));
    flushSync();
    expect(themes().at(-1)!.colors.editorBg).toBe("#102030cc");
    expect(hexField(target, "editorBg").value).toBe("#102030cc");
  });

  it("reports the line height, radius and cursor controls, which show the workspace's values", async () => {
    const { el, click, button, reports } = await showEditor({
      currentTheme: nord,
      settings: { lineHeight: 2, uiRadius: 12, cursorBlink: false },
    });
    expect([
      el<HTMLInputElement>("#theme-line-height").value,
      el<HTMLInputElement>("#theme-ui-radius").value,
    ]).toEqual(["2", "12"]);
    expect(button("Solid").classList.contains("active")).toBe(true);
    const slide = (id: string, value: string) => {
      const input = el<HTMLInputElement>(id);
      input.value = value;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    };
    slide("#theme-line-height", "1.3");
    slide("#theme-ui-radius", "0");
    click(button("Blink"));
    click(button("✕"));
    expect(reports).toEqual([
      ["lineHeight", 1.3],
      ["radius", 0],
      ["cursorBlink", true],
      ["close", null],
    ]);
  });

  it("follows a theme chosen elsewhere without reporting it", async () => {
    const { props, el, click, button, reports } = await showEditor({ currentTheme: nord });
    click(button("Frost"));
    const count = reports.length;
    props.currentTheme = builtInTheme("dracula")!;
    flushSync();
    expect([
      el<HTMLInputElement>("#theme-name").value,
      el<HTMLInputElement>("#color-editorBg").value,
    ]).toEqual(["Dracula", "#282a36"]);
    expect(button("None").classList.contains("active")).toBe(true);
    expect(reports.length).toBe(count);
  });

  it("lists saved themes without their suffix once one is saved, and shows the message in the current language", async () => {
    const { target, el, click, button } = await showEditor({ currentTheme: nord });
    el<HTMLInputElement>("#theme-name").value = "Work";
    el<HTMLInputElement>("#theme-name").dispatchEvent(new Event("input", { bubbles: true }));
    click(button("Save"));
    await vi.waitFor(() => expect(target.querySelector(".saved")).not.toBeNull());
    expect([...target.querySelectorAll(".saved .load")].map((row) => row.textContent?.trim())).toEqual([
      "Work",
    ]);
    expect(el(".message.success").textContent).toBe('Saved "Work"');
    setLocale("ja");
    flushSync();
    expect(el(".message.success").textContent).toBe("「Work」を保存しました");
    click(target.querySelector(".saved .delete")!);
    await vi.waitFor(() => expect(calls.some((call) => call.cmd === "shell:dialog.ask")).toBe(true));
    expect(calls.find((call) => call.cmd === "shell:dialog.ask")!.args.message).toBe(
      "「Work.korvane-theme.json」を削除しますか？",
    );
    expect(calls.some((call) => call.cmd === "delete_custom_theme")).toBe(false);
  });
});
