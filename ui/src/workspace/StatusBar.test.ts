import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { setLocale } from "../i18n/locale";
import { encodingNames } from "../shell/commands";
import { installFakeBridge, settle } from "../shell/testBridge";
import StatusBar from "./StatusBar.svelte";
import { noticeDurationMs } from "./statusNotice.svelte";
import { Workspace } from "./workspace.svelte";

let workspace: Workspace;
let bar: ReturnType<typeof mount> | undefined;
let target: HTMLElement;
/** Where the keyboard focus was before a menu opened, as the editor view would hold it. */
let editorStandIn: HTMLTextAreaElement;

beforeEach(() => {
  setLocale("en");
  installFakeBridge();
  workspace = new Workspace({ settings: true, themeEditor: true, help: true });
  editorStandIn = document.body.appendChild(document.createElement("textarea"));
  editorStandIn.focus();
  target = document.body.appendChild(document.createElement("div"));
  bar = mount(StatusBar, { target, props: { workspace } });
  flushSync();
});

afterEach(() => {
  vi.useRealTimers();
  if (bar) unmount(bar);
  bar = undefined;
  document.body.replaceChildren();
});

const statusButton = (index: number) =>
  target.querySelectorAll<HTMLButtonElement>(".statusbar > button")[index]!;
const encodingButton = () => statusButton(0);
const lineEndButton = () => statusButton(1);
const menu = () => target.querySelector<HTMLElement>("[role=menu]");
const items = () => [...(menu()?.querySelectorAll<HTMLButtonElement>("button") ?? [])];
const labelOf = (element: Element | null | undefined) => element?.querySelector(".label")?.textContent;
const labels = () => items().map(labelOf);
const item = (label: string) => items().find((button) => labelOf(button) === label);
const focusedLabel = () => labelOf(document.activeElement);
const checked = () =>
  items()
    .filter((button) => button.getAttribute("aria-checked") === "true")
    .map(labelOf);

function press(key: string, on: Element | null = document.activeElement): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  on?.dispatchEvent(event);
  flushSync();
  return event;
}

function click(element: HTMLElement | null | undefined): void {
  element?.click();
  flushSync();
}

describe("the status bar's encoding and line end", () => {
  it("show the document's, and the line end the mixed ones of a file will become until it is saved", () => {
    expect([encodingButton().textContent?.trim(), lineEndButton().textContent?.trim()]).toEqual([
      "UTF-8",
      "LF",
    ]);
    workspace.encoding = "Shift_JIS";
    workspace.lineEnding = "CRLF";
    workspace.mixedLineEnds = true;
    flushSync();
    expect([encodingButton().textContent?.trim(), lineEndButton().textContent?.trim()]).toEqual([
      "Shift_JIS",
      "Mixed → CRLF",
    ]);
    expect([encodingButton().title, lineEndButton().title]).toEqual([
      "Encoding: reopen or save with another",
      "Line end: choose the one to save with",
    ]);
    expect([
      encodingButton().getAttribute("aria-haspopup"),
      encodingButton().getAttribute("aria-expanded"),
    ]).toEqual(["menu", "false"]);
  });

  it("are named in Japanese after a language switch", () => {
    setLocale("ja");
    workspace.mixedLineEnds = true;
    flushSync();
    click(lineEndButton());
    expect([lineEndButton().textContent?.trim(), menu()?.getAttribute("aria-label")]).toEqual([
      "混在 → LF",
      "改行コード",
    ]);
    expect(checked()).toEqual(["LF (Linux, macOS)"]);
    expect(labels()).toEqual(["LF (Linux, macOS)", "CRLF (Windows)", "CR (旧 Mac OS)"]);
  });
});

describe("the encoding menu", () => {
  it("offers Reopen only for a document with a file, and Save leads to every encoding with the current one checked", () => {
    const saving = vi.spyOn(workspace, "saveWithEncoding").mockResolvedValue();
    click(encodingButton());
    expect([menu()?.getAttribute("aria-label"), encodingButton().getAttribute("aria-expanded")]).toEqual([
      "Encoding",
      "true",
    ]);
    expect(items().map((button) => [labelOf(button), button.disabled])).toEqual([
      ["Reopen with encoding…", true],
      ["Save with encoding…", false],
    ]);
    expect(focusedLabel()).toBe("Save with encoding…");
    click(item("Save with encoding…"));
    expect(menu()?.getAttribute("aria-label")).toBe("Save with encoding");
    expect(labels()).toEqual([...encodingNames]);
    expect(checked()).toEqual(["UTF-8"]);
    expect(focusedLabel()).toBe("UTF-8");
    click(item("EUC-JP"));
    expect(saving).toHaveBeenCalledWith("EUC-JP");
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(editorStandIn);
  });

  it("reopens the document's file in the encoding chosen", () => {
    const reopening = vi.spyOn(workspace, "reopenWithEncoding").mockResolvedValue();
    workspace.filePath = "/a.txt";
    workspace.encoding = "Windows-1252";
    flushSync();
    click(encodingButton());
    expect(focusedLabel()).toBe("Reopen with encoding…");
    click(item("Reopen with encoding…"));
    expect([menu()?.getAttribute("aria-label"), focusedLabel()]).toEqual([
      "Reopen with encoding",
      "Windows-1252",
    ]);
    click(item("ISO-8859-15"));
    expect(reopening).toHaveBeenCalledWith("ISO-8859-15");
    expect(menu()).toBeNull();
  });

  it("opens above the status bar, not the button inside it, its right edge on the button's", () => {
    vi.spyOn(encodingButton(), "getBoundingClientRect").mockReturnValue(new DOMRect(900, 780, 40, 16));
    const bar = encodingButton().closest(".statusbar")!;
    vi.spyOn(bar, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 775, 1200, 24));
    click(encodingButton());
    expect([menu()?.style.right, menu()?.style.bottom]).toEqual([
      `${window.innerWidth - 940}px`,
      `${window.innerHeight - 775 + 4}px`,
    ]);
  });
});

describe("the line end menu", () => {
  it("is worked with the keyboard: arrows round the ends, Home, End, and Enter on a line end sets it", () => {
    const setting = vi.spyOn(workspace, "setLineEnding");
    lineEndButton().focus();
    click(lineEndButton());
    expect(focusedLabel()).toBe("LF (Linux, macOS)");
    const seen = [];
    for (const key of ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp", "End", "Home"]) {
      expect(press(key).defaultPrevented).toBe(true);
      seen.push(focusedLabel());
    }
    expect(seen).toEqual([
      "CRLF (Windows)",
      "CR (classic Mac OS)",
      "LF (Linux, macOS)",
      "CR (classic Mac OS)",
      "CR (classic Mac OS)",
      "LF (Linux, macOS)",
    ]);
    press("ArrowUp");
    // Enter on a focused button is the button's click.
    click(document.activeElement as HTMLElement);
    expect(setting).toHaveBeenCalledWith("CR");
    expect([workspace.lineEnding, workspace.isDirty, menu()]).toEqual(["CR", true, null]);
    expect(document.activeElement).toBe(lineEndButton());
  });

  it("closes on Escape, which goes no further, and gives the focus back", () => {
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    try {
      click(lineEndButton());
      expect(menu()).not.toBeNull();
      press("Escape");
      expect(menu()).toBeNull();
      expect(windowKeys).not.toHaveBeenCalled();
      expect(document.activeElement).toBe(editorStandIn);
    } finally {
      window.removeEventListener("keydown", windowKeys);
    }
  });

  it("closes on a press beside it, which keeps the focus where it was, and when the focus leaves it", async () => {
    click(lineEndButton());
    const beside = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    target.querySelector(".menu-away")?.dispatchEvent(beside);
    expect(beside.defaultPrevented).toBe(true);
    click(target.querySelector<HTMLElement>(".menu-away"));
    expect([menu(), document.activeElement]).toEqual([null, editorStandIn]);

    click(lineEndButton());
    editorStandIn.focus();
    await vi.waitFor(() => expect(menu()).toBeNull());
    expect(workspace.isDirty).toBe(false);
  });

  it("takes no focus from the editor when its button is pressed", () => {
    const pressed = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    lineEndButton().dispatchEvent(pressed);
    expect(pressed.defaultPrevented).toBe(true);
  });
});

describe("a settings file that could not be read", () => {
  it("is told once in the status bar and to screen readers when a save kept it aside, then goes", async () => {
    vi.useFakeTimers();
    let keptAs: string | null = "settings.json.broken";
    installFakeBridge((call) =>
      call.cmd === "save_settings" && keptAs ? { keptUnreadableAs: keptAs } : null,
    );
    const told = "settings.json could not be read; it was kept as settings.json.broken";
    const shown = () => target.querySelector(".statusbar")?.textContent ?? "";
    const heard = () => target.querySelector(".announcer")?.textContent ?? "";
    expect(shown()).not.toContain("could not be read");

    workspace.changeSetting("wordWrap", true);
    await settle();
    flushSync();
    expect(shown()).toContain(told);
    expect(heard()).toContain(told);

    keptAs = null;
    workspace.changeSetting("tabSize", 2);
    await settle();
    vi.advanceTimersByTime(noticeDurationMs);
    flushSync();
    expect(shown()).not.toContain("could not be read");
    expect(heard()).not.toContain("could not be read");
  });
});
