import { undo, undoDepth } from "@codemirror/commands";
import { language } from "@codemirror/language";
import { openSearchPanel, searchPanelOpen } from "@codemirror/search";
import { EditorView as CodeMirrorView } from "@codemirror/view";
import { flushSync, mount, unmount } from "svelte";
import { afterEach, describe, expect, it, vi } from "vitest";

import EditorView from "./EditorView.svelte";
import type { ChangeCallbacks } from "./changeReporter";
import type { EditorSettings } from "./editorSetup";

type Report = ["change", string] | ["cursor", number, number, number];

const mounted: ReturnType<typeof mount>[] = [];

afterEach(() => {
  for (const component of mounted.splice(0)) unmount(component);
  document.body.replaceChildren();
});

function mountEditor(initialContent: string) {
  const target = document.body.appendChild(document.createElement("div"));
  const reports: Report[] = [];
  // A state object as the props: the component sees every later change of an input.
  const props = $state<Partial<EditorSettings> & ChangeCallbacks & { initialContent: string }>({
    initialContent,
    onchange: (text: string) => reports.push(["change", text]),
    oncursorchange: (line: number, column: number, length: number) =>
      reports.push(["cursor", line, column, length]),
  });
  const editor = mount(EditorView, { target, props });
  mounted.push(editor);
  flushSync();
  const view = (): CodeMirrorView => {
    const dom = target.querySelector<HTMLElement>(".editor-wrap > .cm-editor");
    const found = dom && CodeMirrorView.findFromDOM(dom);
    if (!found) throw new Error("no editor view in the container");
    return found;
  };
  return { editor, props, reports, view, target };
}

/** Every rule of the page's style sheets, CodeMirror's mounted style modules among them. */
function styleRuleCount(): number {
  const sheets = [...document.styleSheets, ...(document.adoptedStyleSheets ?? [])];
  return sheets.reduce((count, sheet) => count + sheet.cssRules.length, 0);
}

describe("the editor view component", () => {
  it("shows a language whose mode is still loading as plain text at once, then in its mode", async () => {
    const { editor, props, view } = mountEditor("fn main() {}");
    props.language = "rust";
    flushSync();
    expect(view().state.facet(language)).toBeNull();
    await vi.waitFor(() => expect(view().state.facet(language)?.name).toBe("rust"));
    expect(editor.getContent()).toBe("fn main() {}");
  });

  it("builds from the initial text without reporting, reading CR LF as LF", () => {
    const { editor, reports, view } = mountEditor("one\r\ntwo\rthree");
    expect(editor.getContent()).toBe("one\ntwo\nthree");
    expect(view().state.doc.length).toBe(13);
    expect(reports).toEqual([]);
  });

  it.each<[string, Partial<EditorSettings>]>([
    ["font size", { fontSize: 20 }],
    ["language", { language: "markdown" }],
    ["tab size", { tabSize: 2 }],
  ])(
    "rebuilds on a %s change: text kept, history, selection and search reset, nothing reported",
    (_input, change) => {
      const { editor, props, reports, view } = mountEditor("hello");
      view().dispatch({ changes: { from: 5, insert: " world" }, selection: { anchor: 11 } });
      editor.triggerSearch();
      const before = view();
      reports.length = 0;

      Object.assign(props, change);
      props.initialContent = "ignored";
      flushSync();

      const after = view();
      expect(after).not.toBe(before);
      expect(editor.getContent()).toBe("hello world");
      expect(undoDepth(after.state)).toBe(0);
      expect(after.state.selection.main.head).toBe(0);
      expect(searchPanelOpen(after.state)).toBe(false);
      expect(reports).toEqual([]);
    },
  );

  it.each<[string, (view: CodeMirrorView) => void]>([
    ["its text area", (view) => view.focus()],
    [
      "its search field",
      (view) => {
        openSearchPanel(view);
        // The panel selects its field, which focuses it in a browser but not in jsdom.
        view.dom.querySelector<HTMLInputElement>(".cm-search input")?.focus();
      },
    ],
  ])(
    "hands the focus to the new view when the old one had it in %s, so typing goes on",
    (_where, focusOld) => {
      const { editor, props, view } = mountEditor("hello");
      focusOld(view());
      expect(view().dom.contains(document.activeElement)).toBe(true);

      props.fontSize = 15;
      flushSync();

      expect(view().hasFocus).toBe(true);
      // A key goes wherever the focus is; Tab inserts a tab at the new view's cursor.
      document.activeElement?.dispatchEvent(
        new KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true }),
      );
      expect(editor.getContent()).toBe("\thello");
    },
  );

  it("leaves the focus where it is when the old view did not have it", () => {
    const { props, view } = mountEditor("hello");
    const field = document.body.appendChild(document.createElement("input"));
    field.focus();

    props.fontSize = 15;
    flushSync();

    expect(document.activeElement).toBe(field);
    expect(view().hasFocus).toBe(false);
  });

  it.each([
    ["0xProto", '"0xProto"'],
    ['Say "Mono"', '"Say \\"Mono\\""'],
    ["monospace", "monospace"],
  ])("gives the view the font family %j as the one CSS family %s", (font, family) => {
    const { props, view } = mountEditor("hello");
    props.fontFamily = font;
    flushSync();
    expect(view().dom.style.getPropertyValue("--editor-font-family")).toBe(family);
  });

  it("adds no style rules and rewrites no style sheet over 100 rebuilds with changing text metrics and themes", () => {
    const { props, view } = mountEditor("hello");
    const change = (step: number) => {
      props.fontSize = 10 + step;
      props.lineHeight = 1 + step / 100;
      props.fontFamily = `Family ${step}`;
      props.themeId = step % 2 ? "light" : "dark";
      flushSync();
    };
    change(1);
    change(2);
    const rules = styleRuleCount();
    const rewrites = new MutationObserver(() => undefined);
    rewrites.observe(document.head, { childList: true, characterData: true, subtree: true });

    for (let step = 3; step <= 100; step++) change(step);

    expect(styleRuleCount()).toBe(rules);
    expect(rewrites.takeRecords()).toEqual([]);
    rewrites.disconnect();
    const { style } = view().dom;
    expect(style.getPropertyValue("--editor-font-size")).toBe("110px");
    expect(style.getPropertyValue("--editor-line-height")).toBe("2");
    expect(style.getPropertyValue("--editor-font-family")).toBe('"Family 100"');
  });

  it("replaces the text with setContent in one undoable edit", () => {
    const { editor, reports, view } = mountEditor("old text");
    view().dispatch({ selection: { anchor: 4 } });
    reports.length = 0;

    editor.setContent("new\r\ntext");

    expect(editor.getContent()).toBe("new\ntext");
    expect(view().state.selection.main.head).toBe(0);
    expect(reports).toEqual([
      ["change", "new\ntext"],
      ["cursor", 1, 1, 8],
    ]);
    undo(view());
    expect(editor.getContent()).toBe("old text");
  });

  it("opens the search panel on triggerSearch with the keyboard in its field, and closes it back to the text", () => {
    const { editor, view } = mountEditor("abc");
    editor.triggerSearch();
    expect(searchPanelOpen(view().state)).toBe(true);
    expect(document.activeElement).toBe(view().dom.querySelector(".cm-search input.cm-textfield"));
    editor.triggerSearch();
    expect(searchPanelOpen(view().state)).toBe(false);
    expect(view().hasFocus).toBe(true);
  });

  it("does nothing once unmounted", () => {
    const { editor, target } = mountEditor("text");
    unmount(mounted.splice(0)[0]!);
    expect(editor.getContent()).toBe("");
    editor.setContent("x");
    editor.triggerSearch();
    editor.focus();
    expect(target.querySelector(".cm-editor")).toBeNull();
  });
});
