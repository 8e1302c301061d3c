import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import HelpPanel from "./HelpPanel.svelte";
import { setLocale } from "./locale";

let target: HTMLElement;
let panel: ReturnType<typeof mount> | undefined;
let onclose: ReturnType<typeof vi.fn<() => void>>;

function show(): void {
  target = document.body.appendChild(document.createElement("div"));
  onclose = vi.fn<() => void>();
  panel = mount(HelpPanel, { target, props: { onclose } });
  flushSync();
}

beforeEach(() => setLocale("en"));

afterEach(() => {
  if (panel) unmount(panel);
  panel = undefined;
  document.body.replaceChildren();
});

const find = (selector: string) => target.querySelector<HTMLElement>(selector)!;
const all = (selector: string, root: ParentNode = target) => [
  ...root.querySelectorAll<HTMLElement>(selector),
];
const textOf = (element: Element) => element.textContent?.replace(/\s+/g, " ").trim();

describe("the help panel's content", () => {
  it("is a modal dialog named Help, with the ? icon, a Close button and the korvane label", () => {
    show();
    const dialog = find("[role=dialog]");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("aria-label")).toBe("Help");
    expect(dialog.parentElement?.getAttribute("role")).toBe("presentation");
    expect(textOf(find(".help-icon"))).toBe("?");
    expect(textOf(find(".help-title"))).toBe("Help");
    expect(find(".help-close").getAttribute("aria-label")).toBe("Close");
    expect(textOf(find(".help-close"))).toBe("✕");
    expect(textOf(find(".help-footer"))).toBe("korvane");
  });

  it("lists the shortcuts in order, one key cap per key, smaller text with the minus sign", () => {
    show();
    const rows = all(".shortcut-row").map((row) => [
      all("kbd", row).map((key) => key.textContent),
      textOf(row.querySelector(".shortcut-description")!),
    ]);
    expect(rows).toEqual([
      [["Ctrl", "N"], "New file"],
      [["Ctrl", "O"], "Open file"],
      [["Ctrl", "S"], "Save"],
      [["Ctrl", "Shift", "S"], "Save As"],
      [["Ctrl", "F"], "Find and replace"],
      [["Ctrl", "+"], "Increase font size"],
      [["Ctrl", "\u2212"], "Decrease font size"],
      [["Ctrl", ",", "Ctrl", "Alt", "S"], "Open or close Settings"],
      [["F1"], "Show this help"],
      [["Tab", "Shift", "Tab"], "Next / previous control"],
      [["Esc"], "Close panel / cancel"],
    ]);
    expect(all(".shortcut-row")[6]!.textContent).not.toContain("-");
    // A "+" stands between two key caps of one combination only; a "/" between two combinations.
    expect(all(".shortcut-row").map((row) => all(".key-plus", row).length)).toEqual([
      1, 1, 1, 2, 1, 1, 1, 3, 0, 1, 0,
    ]);
    expect(all(".shortcut-row").map((row) => all(".key-or", row).length)).toEqual([
      0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0,
    ]);
  });

  it("shows the keyboard section, then the four feature sections with their items and the one badge", () => {
    show();
    const sections = all(".help-section").map((section) => ({
      title: textOf(section.querySelector(".section-title")!),
      items: all(".feature-item", section).map((item) => [
        textOf(item.querySelector(".feature-text")!),
        item.querySelector(".badge")?.textContent ?? null,
      ]),
    }));
    expect(sections).toEqual([
      { title: "Keyboard Shortcuts", items: [] },
      {
        title: "File Operations",
        items: [
          ["Drag & drop a file onto the window to open it.", "Drag & Drop"],
          ["A warning dialog appears when closing with unsaved changes.", null],
        ],
      },
      {
        title: "Editor",
        items: [
          ["Toggle word wrap with the Wrap button in the toolbar.", null],
          ["Toggle line numbers with the # button in the toolbar.", null],
          ["Adjust font size with A− / A+ or Ctrl +/−.", null],
          [
            "In the text, Tab types a tab: press Esc first, or Ctrl+M, and Tab moves to the next control.",
            null,
          ],
        ],
      },
      {
        title: "Appearance",
        items: [
          ["Choose a preset theme from the Theme dropdown in Settings.", null],
          ["Click ✏ in Settings to open the Theme Editor. Customize colors, font, and window effects.", null],
          ["Export / import theme files (.korvane-theme.json) to share with others.", null],
        ],
      },
      {
        title: "Language",
        items: [["Switch the interface language with the EN / JA buttons in Settings.", null]],
      },
    ]);
    expect(all(".feature-item").every((item) => textOf(item.querySelector(".bullet")!) === "›")).toBe(true);
  });

  it("puts a divider after the keyboard section and between feature sections, none after the last", () => {
    show();
    expect([...find(".help-body").children].map((child) => child.className.split(" ")[0])).toEqual([
      "help-section",
      "help-divider",
      "help-section",
      "help-divider",
      "help-section",
      "help-divider",
      "help-section",
      "help-divider",
      "help-section",
    ]);
  });

  it("follows a language switch in every text but the badge, the key caps and the footer label", () => {
    show();
    const texts = () => ({
      name: find("[role=dialog]").getAttribute("aria-label"),
      close: find(".help-close").getAttribute("aria-label"),
      words: all(".help-title, .section-title, .shortcut-description, .feature-text").map(textOf),
      fixed: all(".badge, kbd, .help-label").map(textOf),
    });
    const english = texts();
    setLocale("ja");
    flushSync();
    const japanese = texts();
    expect(japanese.name).toBe("ヘルプ");
    expect(japanese.close).toBe("閉じる");
    expect(japanese.words).toHaveLength(english.words.length);
    japanese.words.forEach((text, index) => expect(text, `text ${index}`).not.toBe(english.words[index]));
    expect(japanese.words.slice(0, 3)).toEqual(["ヘルプ", "キーボードショートカット", "新規ファイル"]);
    expect(japanese.fixed).toEqual(english.fixed);
    expect(japanese.fixed).toContain("Drag & Drop");
  });

  it("takes the keyboard while it is shown, keeps Tab inside, and gives the keyboard back when it goes", () => {
    const input = document.body.appendChild(document.createElement("input"));
    input.focus();
    show();
    const dialog = find("[role=dialog]");
    expect(document.activeElement).toBe(dialog);
    const stops: (string | null)[] = [];
    for (const shiftKey of [false, false, true, true]) {
      document.activeElement!.dispatchEvent(
        new KeyboardEvent("keydown", { key: "Tab", code: "Tab", shiftKey, bubbles: true, cancelable: true }),
      );
      stops.push(document.activeElement!.className.split(" ")[0]!);
    }
    expect(stops).toEqual(["help-close", "help-body", "help-close", "help-body"]);
    unmount(panel!);
    panel = undefined;
    expect(document.activeElement).toBe(input);
  });
});

describe("the help panel's clicks and keys", () => {
  /** Every key press that reaches the window, as the workspace's shortcut handler would see it. */
  let reachedWindow: string[];
  const listen = (event: KeyboardEvent) => reachedWindow.push(event.key);

  beforeEach(() => {
    reachedWindow = [];
    window.addEventListener("keydown", listen);
  });

  afterEach(() => window.removeEventListener("keydown", listen));

  const press = (element: Element, init: KeyboardEventInit) =>
    element.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));

  it.each([
    ["the close button", 1, ".help-close"],
    ["the backdrop", 1, ".help-backdrop"],
    ["a shortcut row", 0, ".shortcut-row"],
    ["a key cap", 0, "kbd"],
    ["a badge", 0, ".badge"],
    ["the dialog's header", 0, ".help-header"],
    ["the footer", 0, ".help-footer"],
  ])("a click on %s closes it %i times", (_name, closes, selector) => {
    show();
    find(selector).click();
    expect(onclose).toHaveBeenCalledTimes(closes);
  });

  it.each([
    ["Escape on the close button", 1, ".help-close", { key: "Escape" }],
    ["Ctrl+S on the close button", 0, ".help-close", { key: "s", ctrlKey: true }],
    ["F1 on the dialog", 0, "[role=dialog]", { key: "F1" }],
    ["Escape on a shortcut row", 1, ".shortcut-row", { key: "Escape" }],
  ])("%s stops inside the panel and closes it %i times", (_name, closes, selector, init) => {
    show();
    press(find(selector), init);
    expect(reachedWindow).toEqual([]);
    expect(onclose).toHaveBeenCalledTimes(closes);
  });

  it.each([
    ["Escape", 1],
    ["Enter", 0],
  ])("%s on the backdrop itself closes it %i times", (key, closes) => {
    show();
    press(find(".help-backdrop"), { key });
    expect(onclose).toHaveBeenCalledTimes(closes);
  });
});
