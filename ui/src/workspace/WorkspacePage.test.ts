import { EditorView as CodeMirrorView } from "@codemirror/view";
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { typeText } from "../editor/editorTestHarness";
import { setLocale } from "../i18n/locale";
import { emitNativeEvent, installFakeBridge, settle, type BridgeCall } from "../shell/testBridge";
import { HostDocumentStandIn } from "./hostDocumentStandIn";
import { helpPanelCode, settingsPanelCode, themeEditorCode } from "./panelCode";
import WorkspacePage from "./WorkspacePage.svelte";

let calls: BridgeCall[];
let files: Map<string, string>;
let saveAnswers: string[];
let stored: Record<string, unknown>;
let hostDocument: HostDocumentStandIn;
let page: ReturnType<typeof mount> | undefined;
let target: HTMLElement;

beforeEach(() => {
  setLocale("en");
  files = new Map();
  saveAnswers = [];
  stored = {};
  hostDocument = new HostDocumentStandIn();
  calls = installFakeBridge((call) => {
    switch (call.cmd) {
      case "get_settings":
        return stored;
      case "open_document": {
        const text = files.get(call.args.path as string);
        if (text === undefined) return Promise.reject(new Error("No such file"));
        const lineEnding = text.includes("\r\n") ? "CRLF" : "LF";
        return {
          encoding: "UTF-8",
          lineEnding,
          mixedLineEnds: false,
          ...hostDocument.hold(text),
        };
      }
      case "save_document": {
        const content = hostDocument.textOf(call.args.version);
        if (content === null) return { resend: true };
        const lineEnd = call.args.lineEnding === "CRLF" ? "\r\n" : "\n";
        files.set(call.args.path as string, content.replaceAll("\n", lineEnd));
        hostDocument.saved(call.args.version, call.args);
        return null;
      }
      case "shell:dialog.save":
        return saveAnswers.shift() ?? null;
      case "shell:dialog.ask":
        return true;
      default:
        return hostDocument.answer(call) ?? null;
    }
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  if (page) unmount(page);
  page = undefined;
  document.body.replaceChildren();
});

async function showPage(): Promise<void> {
  target = document.body.appendChild(document.createElement("div"));
  page = mount(WorkspacePage, { target });
  flushSync();
  await vi.waitFor(() =>
    expect(calls.some((call) => call.cmd === "shell:event.listen" && call.args.event === "drag-drop")).toBe(
      true,
    ),
  );
  flushSync();
}

function editorView(): CodeMirrorView {
  const dom = target.querySelector<HTMLElement>(".editor-area .cm-editor");
  const view = dom && CodeMirrorView.findFromDOM(dom);
  if (!view) throw new Error("no editor view");
  return view;
}

const text = (selector: string) => target.querySelector(selector)?.textContent?.replace(/\s+/g, " ").trim();
const toolbarButton = (label: string) =>
  [...target.querySelectorAll<HTMLButtonElement>(".toolbar button")].find(
    (button) => button.textContent?.trim() === label,
  );
const statusItems = () =>
  [...target.querySelectorAll(".statusbar > *")].map((item) => item.textContent?.trim());

describe("the workspace page", () => {
  it("lays out title bar, toolbar, editor and status bar, with the settings and help buttons", async () => {
    await showPage();
    const app = target.querySelector(".app");
    expect([...(app?.children ?? [])].map((child) => child.className.split(" ")[0])).toEqual([
      "titlebar",
      "toolbar",
      "main",
      "statusbar",
      "announcer",
    ]);
    expect(text(".titlebar .title")).toBe("Untitled — korvane");
    expect(
      [...target.querySelectorAll(".toolbar button")].map((button) => button.getAttribute("title")),
    ).toEqual([
      "New (Ctrl+N)",
      "Open (Ctrl+O)",
      "Save (Ctrl+S)",
      "Save As (Ctrl+Shift+S)",
      "Recent",
      "Find (Ctrl+F)",
      "Word wrap",
      "Line numbers",
      "Decrease font size (Ctrl+−)",
      "Increase font size (Ctrl++)",
      "Settings (Ctrl+, / Ctrl+Alt+S)",
      "Help (F1)",
    ]);
    expect(toolbarButton("Recent ▾")).toBeDefined();
    expect(statusItems()).toEqual([
      "Untitled",
      "|",
      "Ln 1, Col 1",
      "|",
      "0 chars",
      "",
      "Plain Text",
      "|",
      "UTF-8",
      "|",
      "LF",
    ]);
    expect(target.querySelector("[role=separator]")).toBeNull();
  });

  it("marks typed text as unsaved in the title, the Save button, the file name and the status bar", async () => {
    await showPage();
    typeText(editorView(), "héllo\nworld");
    flushSync();
    expect(text(".titlebar .title")).toBe("* Untitled — korvane");
    expect(toolbarButton("Save")?.classList.contains("dirty")).toBe(true);
    expect(text(".toolbar .file-name")).toBe("* Untitled");
    expect(target.querySelector(".toolbar .file-name")?.classList.contains("dirty")).toBe(true);
    expect(statusItems().slice(0, 5)).toEqual(["Untitled •", "|", "Ln 2, Col 6", "|", "11 chars"]);
  });

  it.each([
    ["en-US", "1,234,567 chars"],
    ["de-DE", "1.234.567 chars"],
  ])("writes the character count with the digit grouping of the system locale %s", async (tag, shown) => {
    vi.spyOn(navigator, "language", "get").mockReturnValue(tag);
    await showPage();
    typeText(editorView(), "x".repeat(1234567));
    flushSync();
    expect(statusItems()[4]).toBe(shown);
  });

  it("saves a CR LF file opened and saved without edits with its CR LF line ends, from the view's LF text", async () => {
    files.set("/w/crlf.txt", "one\r\ntwo\r\n");
    stored = { recentFiles: ["/w/crlf.txt"] };
    await showPage();
    toolbarButton("Recent ▾")?.click();
    flushSync();
    target.querySelector<HTMLButtonElement>(".recent-dropdown .entry")?.click();
    await vi.waitFor(() => expect(text(".titlebar .title")).toBe("crlf.txt — korvane"));
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, cancelable: true }));
    await vi.waitFor(() => expect(calls.some((call) => call.cmd === "save_document")).toBe(true));
    await vi.waitFor(() => expect(files.get("/w/crlf.txt")).toBe("one\r\ntwo\r\n"));
    expect(calls.filter((call) => call.cmd === "replace_document")).toEqual([]);
  });

  it("starts the status figures afresh for an opened file and for New, whatever the last view showed", async () => {
    files.set("/w/crlf.txt", "one\r\ntwo\r\n");
    stored = { recentFiles: ["/w/crlf.txt"] };
    await showPage();
    typeText(editorView(), "typed\nbefore");
    flushSync();
    expect(statusItems().slice(2, 5)).toEqual(["Ln 2, Col 7", "|", "12 chars"]);
    toolbarButton("Recent ▾")?.click();
    flushSync();
    target.querySelector<HTMLButtonElement>(".recent-dropdown .entry")?.click();
    await vi.waitFor(() => expect(text(".titlebar .title")).toBe("crlf.txt — korvane"));
    flushSync();
    expect(statusItems().slice(2, 5)).toEqual(["Ln 1, Col 1", "|", "8 chars"]);
    expect(editorView().state.doc.length).toBe(8);
    toolbarButton("New")?.click();
    await vi.waitFor(() => expect(text(".titlebar .title")).toBe("Untitled — korvane"));
    flushSync();
    expect(statusItems().slice(2, 5)).toEqual(["Ln 1, Col 1", "|", "0 chars"]);
  });

  it("shows the character count with the default grouping when the system's language tag names no locale", async () => {
    vi.spyOn(navigator, "language", "get").mockReturnValue("c");
    await showPage();
    typeText(editorView(), "x".repeat(1234567));
    flushSync();
    expect(statusItems()[4]).toMatch(/^1\D?234\D?567 chars$/);
  });

  it("keeps the same editor view through Save As to a .rs name and names the language Rust", async () => {
    saveAnswers.push("/w/main.rs");
    await showPage();
    typeText(editorView(), "fn main() {}");
    const before = editorView().dom.parentElement;
    toolbarButton("Save As")?.click();
    await vi.waitFor(() => expect(text(".titlebar .title")).toBe("main.rs — korvane"));
    flushSync();
    expect(statusItems()[6]).toBe("Rust");
    expect(editorView().dom.parentElement).toBe(before);
    expect(editorView().state.doc.toString()).toBe("fn main() {}");
    expect(files.get("/w/main.rs")).toBe("fn main() {}");
  });

  it("shows the recent list with names and folders, and closes it on a click beside it", async () => {
    stored = { recentFiles: ["C:\\a\\b.txt", "C:/a/b.txt", `/${"x".repeat(50)}/deep.md`] };
    await showPage();
    toolbarButton("Recent ▾")?.click();
    flushSync();
    const rows = [...target.querySelectorAll<HTMLButtonElement>(".recent-dropdown .entry")].map((row) => [
      row.querySelector(".name")?.textContent,
      row.querySelector(".folder")?.textContent,
      row.title,
    ]);
    expect(rows).toEqual([
      ["b.txt", "C:/a", "C:\\a\\b.txt"],
      ["b.txt", "C:/a", "C:/a/b.txt"],
      ["deep.md", "x".repeat(40), `/${"x".repeat(50)}/deep.md`],
    ]);
    const layer = target.querySelector<HTMLElement>(".click-away");
    expect(layer?.parentElement).toBe(target);
    layer?.click();
    flushSync();
    expect(target.querySelector(".recent-dropdown")).toBeNull();
    expect(calls.filter((call) => call.cmd === "open_document")).toEqual([]);
  });

  it("says so when there are no recent files", async () => {
    await showPage();
    toolbarButton("Recent ▾")?.click();
    flushSync();
    expect(text(".recent-dropdown")).toBe("No recent files");
  });

  it("keeps the editor's focus when the toolbar is pressed", async () => {
    await showPage();
    for (const element of [toolbarButton("Open"), target.querySelector(".toolbar .file-name")]) {
      const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
      element?.dispatchEvent(press);
      expect(press.defaultPrevented).toBe(true);
    }
  });

  it("keeps the editor's focus when a press beside the open recent list closes it", async () => {
    await showPage();
    toolbarButton("Recent ▾")?.click();
    flushSync();
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    target.querySelector(".click-away")?.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
  });

  it("covers the editor with the drop hint while files hover over the window", async () => {
    await showPage();
    emitNativeEvent("drag-drop", { type: "over", position: { x: 1, y: 1 } });
    flushSync();
    expect(text(".editor-area .drop-overlay")).toBe("Drop a file to open");
    emitNativeEvent("drag-drop", { type: "leave" });
    flushSync();
    expect(target.querySelector(".drop-overlay")).toBeNull();
  });

  it("shows Japanese texts after a language switch", async () => {
    stored = { language: "ja" };
    await showPage();
    await settle();
    flushSync();
    expect(text(".titlebar .title")).toBe("無題 — korvane");
    expect(toolbarButton("保存")?.title).toBe("保存 (Ctrl+S)");
    expect(statusItems().slice(2, 5)).toEqual(["行 1, 列 1", "|", "0 文字"]);
  });

  /** Presses a key where the focus is, as the window's handler sees it, and names where the focus is then. */
  function press(key: string, init: KeyboardEventInit = {}): string {
    const keyCode = { Tab: 9, Unidentified: 9, Escape: 27 }[key];
    (document.activeElement ?? document.body).dispatchEvent(
      new KeyboardEvent("keydown", {
        key,
        keyCode,
        code: key === "Escape" ? "Escape" : "Tab",
        bubbles: true,
        cancelable: true,
        ...init,
      }),
    );
    flushSync();
    const now = document.activeElement as HTMLElement;
    return now.getAttribute("aria-label") ?? now.textContent?.trim() ?? now.tagName;
  }

  it("moves the focus through the window in order with Tab, and back with Shift+Tab however it is reported", async () => {
    await showPage();
    (document.activeElement as HTMLElement).blur();
    const controls = [
      "Minimize",
      "Maximize",
      "Close",
      "New",
      "Open",
      "Save",
      "Save As",
      "Recent",
      "Find",
      "Word wrap",
      "Line numbers",
      "Decrease font size",
      "Increase font size",
      "Settings",
      "Help",
      "Untitled",
    ];
    expect(controls.map(() => press("Tab"))).toEqual(controls);
    // In the text Tab types a tab; after Escape it moves on, round to the title bar.
    expect(press("Tab")).toBe("Untitled");
    expect(editorView().state.doc.toString()).toBe("\t");
    press("Escape");
    // Past the text: the status bar's encoding and line end, then round to the title bar.
    expect([press("Tab"), press("Tab"), press("Tab")]).toEqual(["UTF-8", "LF", "Minimize"]);
    // WebKitGTK reports Shift+Tab with the key "Unidentified"; the physical key still names it.
    expect(press("Unidentified", { shiftKey: true })).toBe("LF");
    (target.querySelector('[aria-label="Help"]') as HTMLElement).focus();
    expect([press("Unidentified", { shiftKey: true }), press("Tab", { shiftKey: true })]).toEqual([
      "Settings",
      "Increase font size",
    ]);
  });
});

// Runs before the panels' tests below load the panels' code.
describe("the panels' code", () => {
  it("is not in the page until a panel is first opened, which draws it once it has come", async () => {
    await showPage();
    expect([settingsPanelCode.current, helpPanelCode.current]).toEqual([undefined, undefined]);
    target.querySelector<HTMLButtonElement>('.toolbar button[aria-label="Settings"]')!.click();
    flushSync();
    expect(target.querySelector(".settings-panel")).toBeNull();
    await vi.waitFor(() => expect(target.querySelector(".settings-panel")).not.toBeNull());
    target.querySelector<HTMLButtonElement>(".toolbar button[aria-label=Help]")!.click();
    await vi.waitFor(() => expect(document.querySelector("[role=dialog][aria-label=Help]")).not.toBeNull());
    expect(themeEditorCode.current).toBeUndefined();
  });
});

/** Loads every panel's code, so the tests below see a panel in the frame that opens it. */
const loadPanels = () =>
  Promise.all([settingsPanelCode.load(), themeEditorCode.load(), helpPanelCode.load()]);

describe("the help panel in the page", () => {
  beforeAll(loadPanels);
  const helpDialog = () => document.querySelector<HTMLElement>("[role=dialog][aria-label=Help]");
  const pressKey = (element: EventTarget, init: KeyboardEventInit) =>
    element.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));

  it("opens from the ? button over the whole window, and its close button closes it", async () => {
    await showPage();
    const help = target.querySelector<HTMLButtonElement>(".toolbar button[aria-label=Help]");
    expect(help?.textContent?.trim()).toBe("?");
    help?.click();
    flushSync();
    const backdrop = helpDialog()?.parentElement;
    expect(backdrop?.parentElement).toBe(target);
    expect(target.querySelector(".app")?.contains(backdrop ?? null)).toBe(false);
    // The dialog has the keyboard while it is open; Tab goes round inside it.
    expect(document.activeElement).toBe(helpDialog());
    const close = document.querySelector<HTMLButtonElement>(".help-close")!;
    for (let step = 0; step < 3; step++) {
      pressKey(document.activeElement!, { key: "Tab", code: "Tab", shiftKey: step === 2 });
      expect(helpDialog()?.contains(document.activeElement)).toBe(true);
    }
    close.click();
    flushSync();
    expect(helpDialog()).toBeNull();
    // A click on the toolbar left the keyboard in the text, where it goes back to.
    expect(editorView().hasFocus).toBe(true);
  });

  it("opens on F1 from the text and gives the keyboard back to the text when Escape closes it", async () => {
    await showPage();
    editorView().focus();
    pressKey(editorView().contentDOM, { key: "F1" });
    flushSync();
    expect(helpDialog()).not.toBeNull();
    pressKey(document.activeElement!, { key: "Escape" });
    flushSync();
    expect(helpDialog()).toBeNull();
    expect(editorView().hasFocus).toBe(true);
  });

  it("keeps Ctrl+S pressed inside the panel from saving, and closes on Escape there", async () => {
    await showPage();
    typeText(editorView(), "unsaved");
    pressKey(window, { key: "F1" });
    flushSync();
    const close = document.querySelector<HTMLButtonElement>(".help-close")!;
    close.focus();
    pressKey(close, { key: "s", ctrlKey: true });
    await settle();
    expect(calls.filter((call) => call.cmd === "shell:dialog.save" || call.cmd === "save_document")).toEqual(
      [],
    );
    pressKey(close, { key: "Escape" });
    flushSync();
    expect(helpDialog()).toBeNull();
    expect(text(".titlebar .title")).toBe("* Untitled — korvane");
  });
});

// The settings panel and the theme editor inside the page: how they open, share the side panel
// area, and what their reports do to the window and the settings file.

const settingsButton = () =>
  target.querySelector<HTMLButtonElement>('.toolbar button[aria-label="Settings"]')!;
const panelNames = () =>
  [...target.querySelectorAll(".side-panels > *")].map((panel) => panel.className.split(" ")[0]);
const saves = () =>
  calls
    .filter((call) => call.cmd === "save_settings")
    .map((call) => call.args.settings as Record<string, unknown>);
const rootVariable = (name: string) => document.documentElement.style.getPropertyValue(name);

function press(element: Element | null | undefined): void {
  (element as HTMLElement).click();
  flushSync();
}

function settingsRow(label: string): HTMLElement {
  return [...target.querySelectorAll<HTMLElement>(".settings-panel .row")].find(
    (row) => row.querySelector(".label")?.textContent === label,
  )!;
}

function pressCtrlComma(): void {
  window.dispatchEvent(new KeyboardEvent("keydown", { key: ",", ctrlKey: true, cancelable: true }));
  flushSync();
}

describe("the side panels in the workspace", () => {
  beforeAll(loadPanels);

  it("opens the settings panel with the ⚙ button, highlighted while open, and closes it with ×", async () => {
    await showPage();
    expect(panelNames()).toEqual([]);
    press(settingsButton());
    expect(panelNames()).toEqual(["settings-panel"]);
    expect(settingsButton().classList.contains("active")).toBe(true);
    expect(target.querySelector("[role=separator]")?.getAttribute("aria-label")).toBe("Resize panel");
    press(target.querySelector('.settings-panel button[aria-label="Close"]'));
    expect(panelNames()).toEqual([]);
    expect(settingsButton().classList.contains("active")).toBe(false);
  });

  it("stores, applies and saves each setting at once; the stepper at 32 still saves", async () => {
    stored = { fontSize: 32 };
    await showPage();
    press(settingsButton());
    press(settingsRow("Font size").querySelector('[aria-label="Increase font size"]'));
    press(settingsRow("Word wrap").querySelector('[role="switch"]'));
    const select = settingsRow("Theme").querySelector("select")!;
    select.value = "nord";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    flushSync();
    expect(saves().map((record) => [record.fontSize, record.wordWrap, record.theme])).toEqual([
      [32, false, "dark"],
      [32, true, "dark"],
      [32, true, "nord"],
    ]);
    expect([document.documentElement.dataset.theme, rootVariable("--editor-bg")]).toEqual([
      "nord",
      "#2e3440",
    ]);
    expect(settingsRow("Word wrap").querySelector(".on")).not.toBeNull();
  });

  it("stores and saves what the theme editor reports, and the settings panel beside it shows it", async () => {
    await showPage();
    pressCtrlComma();
    press(settingsRow("Customize theme").querySelector("button"));
    pressCtrlComma();
    const slider = target.querySelector<HTMLInputElement>("#theme-line-height")!;
    slider.value = "2";
    slider.dispatchEvent(new Event("input", { bubbles: true }));
    flushSync();
    press(
      [...target.querySelectorAll<HTMLButtonElement>(".theme-editor button")].find(
        (button) => button.textContent === "Solid",
      ),
    );
    expect([saves().at(-2)!.lineHeight, saves().at(-1)!.cursorBlink]).toEqual([2, false]);
    expect(settingsRow("Line height").querySelector(".value")?.textContent).toBe("2.0");
  });

  it("swaps the settings panel for the theme editor, and shows both with Ctrl+, settings above", async () => {
    await showPage();
    press(settingsButton());
    press(settingsRow("Customize theme").querySelector("button"));
    expect(panelNames()).toEqual(["theme-editor"]);
    pressCtrlComma();
    expect(panelNames()).toEqual(["settings-panel", "theme-editor"]);
    expect(target.querySelector(".side-panels")!.classList.contains("both")).toBe(true);
    pressCtrlComma();
    expect(panelNames()).toEqual(["theme-editor"]);
    press(settingsButton());
    expect(panelNames()).toEqual(["settings-panel"]);
  });

  it("takes the theme editor's theme as custom without saving, and follows a built-in chosen beside it", async () => {
    await showPage();
    pressCtrlComma();
    press(settingsRow("Customize theme").querySelector("button"));
    pressCtrlComma();
    const before = saves().length;
    press(target.querySelector<HTMLButtonElement>('.theme-editor .base[title="Dracula"]'));
    const select = settingsRow("Theme").querySelector("select")!;
    expect([select.options.length, select.value]).toEqual([12, "custom"]);
    expect([document.documentElement.dataset.theme, rootVariable("--editor-bg")]).toEqual([
      "custom",
      "#282a36",
    ]);
    expect(saves().length).toBe(before);
    select.value = "light";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    flushSync();
    expect(select.options.length).toBe(11);
    expect(target.querySelector<HTMLInputElement>("#theme-name")!.value).toBe("korvane Light");
    expect(saves().at(-1)!.theme).toBe("light");
  });

  it("frosts the window while Frost is on and clears the frost with None", async () => {
    await showPage();
    press(settingsButton());
    press(settingsRow("Customize theme").querySelector("button"));
    const effect = (name: string) =>
      [...target.querySelectorAll<HTMLButtonElement>(".theme-editor button")].find(
        (b) => b.textContent === name,
      );
    press(effect("Frost"));
    expect([rootVariable("--backdrop-filter"), rootVariable("--editor-bg")]).toEqual([
      "blur(20px) saturate(1.6)",
      "#1e1e2ecc",
    ]);
    press(effect("None"));
    expect([rootVariable("--backdrop-filter"), rootVariable("--editor-bg")]).toEqual(["", "#1e1e2eff"]);
  });

  it("switches the language from the panel and saves it", async () => {
    await showPage();
    press(settingsButton());
    press([...settingsRow("Language").querySelectorAll("button")].find((b) => b.textContent === "JA"));
    expect(target.querySelector(".settings-panel .header .title")?.textContent).toBe("設定");
    expect(saves().at(-1)!.language).toBe("ja");
  });
});
