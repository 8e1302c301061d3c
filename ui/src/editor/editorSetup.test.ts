import { EditorView } from "@codemirror/view";
import { describe, expect, it } from "vitest";

import { editorWith, markedText, press } from "./editorTestHarness";

describe("the document", () => {
  it.each([
    ["a\r\nb\r\nc", "a\nb\nc"],
    ["a\rb\rc", "a\nb\nc"],
    ["a\r\n\rb\n", "a\n\nb\n"],
    ["\r\n", "\n"],
  ])("reads the line breaks of %j as single LF breaks", (text, stored) => {
    const view = editorWith(text);
    expect(view.state.doc.toString()).toBe(stored);
    expect(view.state.doc.length).toBe(stored.length);
    expect(view.state.doc.lines).toBe(stored.split("\n").length);
  });

  it("reads CR LF in later insertions the same way", () => {
    const view = editorWith("|");
    view.dispatch(view.state.replaceSelection("x\r\ny\rz"));
    expect(view.state.doc.toString()).toBe("x\ny\nz");
  });

  it("keeps one selection range", () => {
    const view = editorWith("[ab] ab ab");
    press(view, "Ctrl-d");
    press(view, "Ctrl-Shift-l");
    expect(view.state.selection.ranges).toHaveLength(1);
  });
});

describe("key bindings", () => {
  it.each([
    ["Ctrl-f", false, false],
    ["F3", true, true],
    ["Ctrl-g", true, true],
  ])("%s is taken: %s, opening the search panel: %s", (key, taken, opened) => {
    const view = editorWith("abc|");
    expect(press(view, key)).toBe(taken);
    expect(view.dom.querySelector(".cm-search") !== null).toBe(opened);
  });

  it("opens the go-to-line prompt on Ctrl+Alt+G", () => {
    const view = editorWith("a\nb|");
    expect(press(view, "Ctrl-Alt-g")).toBe(true);
    const field = view.dom.querySelector<HTMLInputElement>(".cm-panels-bottom input[name=line]");
    expect(field?.value).toBe("2");
  });

  it("closes the search panel on Escape", () => {
    const view = editorWith("abc|");
    press(view, "F3");
    expect(press(view, "Escape")).toBe(true);
    expect(view.dom.querySelector(".cm-search")).toBeNull();
  });

  it.each([
    ["Ctrl-]", "a|", "    a|"],
    ["Alt-ArrowDown", "a|\nb", "b\na|"],
    ["Ctrl-a", "ab|", "[ab]"],
  ])("%s edits %j into %j", (key, before, after) => {
    const view = editorWith(before);
    expect(press(view, key)).toBe(true);
    expect(markedText(view)).toBe(after);
  });
});

describe("style layers", () => {
  it.each([
    ["light", false],
    ["solarizedLight", false],
    ["warmPaper", false],
    ["dark", true],
    ["dracula", true],
    ["custom", true],
    ["anything", true],
  ])("with theme %s the view counts as dark: %s", (themeId, dark) => {
    const view = editorWith("", { themeId });
    expect(view.state.facet(EditorView.darkTheme)).toBe(dark);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])("with line numbers %s shows %i gutters", (showLineNumbers, gutters) => {
    const view = editorWith("a", { showLineNumbers });
    expect(view.dom.querySelectorAll(".cm-lineNumbers")).toHaveLength(gutters);
  });

  it.each([
    [true, true],
    [false, false],
  ])("with word wrap %s wraps lines: %s", (wordWrap, wraps) => {
    const view = editorWith("a", { wordWrap });
    expect(view.contentDOM.classList.contains("cm-lineWrapping")).toBe(wraps);
  });
});
