import { EditorSelection, Text } from "@codemirror/state";
import { describe, expect, it, vi } from "vitest";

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
