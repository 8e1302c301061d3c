import { describe, expect, it } from "vitest";

import { editorWith, markedText, press, userEventRecorder } from "./editorTestHarness";

describe("the Enter key", () => {
  it.each([
    ["copies a tab and two spaces at the line end", "\t  abc|", "\t  abc\n\t  |"],
    ["copies the indentation at column 1 too", "|\t  abc", "\n\t  |\t  abc"],
    ["copies the whole indentation from inside it", "\t| abc", "\t\n\t | abc"],
    ["inserts a bare break on an unindented line", "ab|c", "ab\n|c"],
    ["copies no byte-order mark or other invisible space", "\uFEFF\u3000 x|", "\uFEFF\u3000 x\n|"],
    ["replaces the selection, indenting like its start line", "  a[bc\n]d", "  a\n  |d"],
    ["takes the indentation of the selection start's line", "x\n    a]bc\n  d[e", "x\n    a\n    |e"],
  ])("%s", (_behaviour, before, after) => {
    const events: (string | undefined)[] = [];
    const view = editorWith(before, {}, {}, userEventRecorder(events));
    expect(press(view, "Enter")).toBe(true);
    expect(markedText(view)).toBe(after);
    expect(events).toEqual(["input"]);
  });

  it.each([
    ["Enter", "if (x) {\n|"],
    ["Shift-Enter", "if (x) {\n    |"],
  ])("with %s after an opening brace in JavaScript gives %j", (key, after) => {
    const view = editorWith("if (x) {|", { language: "javascript", tabSize: 4 });
    expect(press(view, key)).toBe(true);
    expect(markedText(view)).toBe(after);
  });
});
