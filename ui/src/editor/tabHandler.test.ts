import { undo } from "@codemirror/commands";
import { describe, expect, it } from "vitest";

import { editorWith, markedText, press, userEventRecorder } from "./editorTestHarness";

describe("the Tab key", () => {
  it.each([
    ["inserts a tab at the cursor", "ab|c", "Tab", 4, "ab\t|c"],
    ["replaces a selection within one line", "a[bc]d", "Tab", 4, "a\t|d"],
    ["replaces a selection on an empty document", "|", "Tab", 4, "\t|"],
    [
      "indents every line of a selection down to column 1 of its last line",
      "l1\nl[2\nl3\n]l4\nl5",
      "Tab",
      4,
      "l1\n\tl[2\n\tl3\n]\tl4\nl5",
    ],
    ["indents a backwards selection", "a]b\nc[d", "Tab", 4, "\ta]b\n\tc[d"],
    ["outdents a leading tab only", "\t  x|", "Shift-Tab", 4, "  x|"],
    ["outdents one tab width of spaces", "      x|", "Shift-Tab", 4, "  x|"],
    ["outdents fewer spaces than a tab width", "  x|", "Shift-Tab", 4, "x|"],
    ["outdents by the configured tab width", "      x|", "Shift-Tab", 2, "    x|"],
    ["outdents every selected line once", "[\ta\n  b\n    ]c", "Shift-Tab", 4, "[a\nb\n]c"],
    ["leaves other leading characters alone", "x\t|", "Shift-Tab", 4, "x\t|"],
    ["keeps an unindented line as it is", "x|", "Shift-Tab", 4, "x|"],
  ])("%s", (_behaviour, before, key, tabSize, after) => {
    const view = editorWith(before, { tabSize });
    expect(press(view, key)).toBe(true);
    expect(markedText(view)).toBe(after);
  });

  it.each([
    ["ab|c", "Tab"],
    ["l1\nl[2\nl3\n]l4", "Tab"],
    ["\ta\n[  b\n    ]c", "Shift-Tab"],
  ])("applies %j %s as one input edit that one undo reverts", (before, key) => {
    const events: (string | undefined)[] = [];
    const view = editorWith(before, {}, {}, userEventRecorder(events));
    press(view, key);
    expect(events).toEqual(["input"]);
    undo(view);
    expect(markedText(view)).toBe(before);
  });

  it.each(["Ctrl-Tab", "Alt-Tab", "Ctrl-Shift-Tab", "Meta-Tab"])("leaves %s to the page", (key) => {
    const view = editorWith("ab|c");
    expect(press(view, key)).toBe(false);
    expect(markedText(view)).toBe("ab|c");
  });
});
