import { beforeAll, describe, expect, it } from "vitest";

import { editorWith, markedText, press, userEventRecorder } from "./editorTestHarness";
import { loadLanguageMode } from "./languages";

beforeAll(() => loadLanguageMode("javascript"));

describe("the Enter key", () => {
  it.each([
    ["copies a tab and two spaces at the line end", "\t  abc|", "\t  abc\n\t  |"],
    ["copies the indentation at column 1 too", "|\t  abc", "\n\t  |\t  abc"],
    ["copies the whole indentation from inside it", "\t| abc", "\t\n\t | abc"],
    ["inserts a bare break on an unindented line", "ab|c", "ab\n|c"],
    ["copies nothing from a line that starts with a byte-order mark", "\uFEFF\u3000 x|", "\uFEFF\u3000 x\n|"],
    ["copies ideographic spaces", "\u3000\u3000x|", "\u3000\u3000x\n\u3000\u3000|"],
    ["copies tabs, spaces and ideographic spaces mixed", "\t \u3000x|", "\t \u3000x\n\t \u3000|"],
    ["copies other Unicode spaces", "\u00A0\u2003\u202Fx|", "\u00A0\u2003\u202Fx\n\u00A0\u2003\u202F|"],
    ["stops the indentation at a byte-order mark", "\u3000\uFEFF x|", "\u3000\uFEFF x\n\u3000|"],
    ["copies a line of nothing but ideographic spaces", "\u3000\u3000|", "\u3000\u3000\n\u3000\u3000|"],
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
