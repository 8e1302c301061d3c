import { EditorSelection, Text } from "@codemirror/state";
import { describe, expect, it, onTestFinished, vi } from "vitest";

import { editorWith, press, typeText } from "./editorTestHarness";

type Report = ["change", string] | ["cursor", number, number, number];

function reportingEditor(marked: string): { view: ReturnType<typeof editorWith>; reports: Report[] } {
  const reports: Report[] = [];
  const view = editorWith(
    marked,
    {},
    {
      onchange: (text) => reports.push(["change", text]),
      oncursorchange: (line, column, length) => reports.push(["cursor", line, column, length]),
    },
  );
  reports.length = 0;
  return { view, reports };
}

describe("change and cursor reports", () => {
  it.each([
    ["after the second character of line 3", "ab\ncd\nef|gh", 3, 3, 10],
    ["at the document start", "|ab", 1, 1, 2],
    ["after a character outside the basic plane", "x\n😀|y", 2, 3, 5],
    ["after two of them", "😀😀|", 1, 5, 4],
    ["in an empty document", "|", 1, 1, 0],
    ["after a tab", "\t|a", 1, 2, 2],
  ])("report the cursor %s", (_where, marked, line, column, length) => {
    const { view, reports } = reportingEditor(marked.replace("|", ""));
    view.dispatch({ selection: EditorSelection.single(marked.indexOf("|")) });
    expect(reports).toEqual([["cursor", line, column, length]]);
  });

  it("hand over the whole text before the cursor on an edit", () => {
    const { view, reports } = reportingEditor("ab|");
    press(view, "Enter");
    expect(reports).toEqual([
      ["change", "ab\n"],
      ["cursor", 2, 1, 3],
    ]);
  });

  it("tell an edit without building the whole text, before the cursor, and nothing for a cursor move", () => {
    const reports: string[] = [];
    const view = editorWith(
      "ab|\ncd",
      {},
      {
        onedit: () => reports.push("edit"),
        oncursorchange: (line, column) => reports.push(`cursor ${line}:${column}`),
      },
    );
    reports.length = 0;
    const wholeText = vi.spyOn(Text.prototype, "toString");
    typeText(view, "x");
    view.dispatch({ selection: EditorSelection.single(0) });
    press(view, "Enter");
    expect(reports).toEqual(["edit", "cursor 1:4", "cursor 1:1", "edit", "cursor 2:1"]);
    expect(wholeText).not.toHaveBeenCalled();
    wholeText.mockRestore();
  });
});

describe("change sets", () => {
  it("hand over each update's changes, sized by the change, with the selection head after them", () => {
    const sets: [unknown, number][] = [];
    const view = editorWith(
      "ab|\n😀d",
      {},
      { onchanges: (changes, cursor) => sets.push([changes.toJSON(), cursor]) },
    );
    sets.length = 0;
    const wholeText = vi.spyOn(Text.prototype, "toString");
    typeText(view, "x");
    press(view, "Enter");
    view.dispatch({
      changes: [
        { from: 0, to: 1 },
        { from: 5, to: 7, insert: "日本" },
      ],
    });
    view.dispatch({ selection: EditorSelection.single(0) });
    expect(wholeText).not.toHaveBeenCalled();
    wholeText.mockRestore();
    expect(sets).toEqual([
      [[2, [0, "x"], 4], 3],
      [[3, [0, "", ""], 4], 4],
      [[[1], 4, [2, "日本"], 1], 3],
    ]);
    expect(view.state.doc.toString()).toBe("bx\n\n日本d");
  });
});

describe("reports while an input method composes", () => {
  function composingEditor(text: string) {
    const reports: string[] = [];
    const view = editorWith(
      `${text}|`,
      {},
      {
        onedit: () => reports.push("edit"),
        oncompositionstart: () => reports.push("start"),
        oncompositiondropped: () => reports.push("dropped"),
      },
    );
    view.contentDOM.dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true }));
    return { view, reports };
  }

  it("tell of a composition dropped when the text comes back to where it began", () => {
    const { view, reports } = composingEditor("ab");
    view.dispatch({ changes: { from: 2, insert: "か" }, userEvent: "input.type.compose" });
    view.dispatch({ changes: { from: 2, insert: "ん" }, userEvent: "input.type.compose" });
    view.dispatch({ changes: { from: 2, to: 4 }, userEvent: "input.type.compose" });
    expect(reports).toEqual(["start", "edit", "edit", "dropped"]);
    expect(view.state.doc.toString()).toBe("ab");
  });

  it("report a committed composition and what follows it as edits", () => {
    const { view, reports } = composingEditor("ab");
    view.dispatch({
      changes: { from: 2, insert: "漢" },
      selection: { anchor: 3 },
      userEvent: "input.type.compose",
    });
    view.contentDOM.dispatchEvent(new CompositionEvent("compositionend", { bubbles: true }));
    // A moment later (the text component drops a key that follows a composition's end at once,
    // as WebKit sends the committing key after it), Backspace takes the committed text away
    // again: an edit, not a composition dropped.
    vi.useFakeTimers({ toFake: ["Date"] });
    onTestFinished(() => void vi.useRealTimers());
    vi.advanceTimersByTime(200);
    view.contentDOM.dispatchEvent(
      new KeyboardEvent("keydown", { key: "Backspace", keyCode: 8, bubbles: true, cancelable: true }),
    );
    expect(view.state.doc.toString()).toBe("ab");
    view.dispatch({ changes: { from: 2, insert: "x" }, userEvent: "input.type" });
    expect(reports).toEqual(["start", "edit", "edit", "edit"]);
  });
});
