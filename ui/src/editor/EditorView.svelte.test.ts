import { undo, undoDepth } from "@codemirror/commands";
import { searchPanelOpen } from "@codemirror/search";
import { EditorView as CodeMirrorView } from "@codemirror/view";
import { flushSync, mount, unmount } from "svelte";
import { afterEach, describe, expect, it } from "vitest";

import EditorView from "./EditorView.svelte";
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
  const props = $state<Partial<EditorSettings> & { initialContent: string }>({ initialContent });
  const editor = mount(EditorView, {
    target,
    props: {
      get initialContent() {
        return props.initialContent;
      },
      get fontSize() {
        return props.fontSize;
      },
      get language() {
        return props.language;
      },
      get tabSize() {
        return props.tabSize;
      },
      onchange: (text: string) => reports.push(["change", text]),
      oncursorchange: (line: number, column: number, length: number) =>
        reports.push(["cursor", line, column, length]),
    },
  });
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

describe("the editor view component", () => {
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

  it("opens and then closes the search panel on triggerSearch, the text keeping the focus", () => {
    const { editor, view } = mountEditor("abc");
    editor.triggerSearch();
    expect(searchPanelOpen(view().state)).toBe(true);
    expect(view().hasFocus).toBe(true);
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
