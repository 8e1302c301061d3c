import { describe, expect, it } from "vitest";

import { editorWith } from "./editorTestHarness";

function lineMarkers(text: string, showLineEndings: boolean): (string | null)[] {
  const view = editorWith(text, { showLineEndings });
  return [...view.contentDOM.querySelectorAll(".cm-line")].map(
    (line) => line.querySelector(".cm-line-end-marker")?.textContent ?? null,
  );
}

describe("line-end markers", () => {
  it.each([
    ["a\nb\nc", true, ["↵", "↵", null]],
    ["a\n\n", true, ["↵", "↵", null]],
    ["", true, [null]],
    ["single", true, [null]],
    ["a\nb\nc", false, [null, null, null]],
  ])("in %j (shown: %s) mark the lines %j", (text, shown, markers) => {
    expect(lineMarkers(text, shown)).toEqual(markers);
  });

  it("follow edits that add and remove line breaks", () => {
    const view = editorWith("a\nb", { showLineEndings: true });
    view.dispatch({ changes: { from: 3, insert: "\nc" } });
    expect(view.contentDOM.querySelectorAll(".cm-line-end-marker")).toHaveLength(2);
    view.dispatch({ changes: { from: 1, to: 5 } });
    expect(view.contentDOM.querySelectorAll(".cm-line-end-marker")).toHaveLength(0);
    expect(view.state.doc.toString()).toBe("a");
  });
});

describe("tab highlight", () => {
  it.each([
    ["\ta\tb\n\t", true, 3],
    ["no tabs", true, 0],
    ["\ta\tb\n\t", false, 0],
  ])("in %j (shown: %s) marks %i tabs", (text, shown, count) => {
    const view = editorWith(text, { showTabs: shown });
    const marks = [...view.contentDOM.querySelectorAll(".cm-tab-highlight")];
    expect(marks).toHaveLength(count);
    for (const mark of marks) expect(mark.textContent).toBe("\t");
  });

  it("marks a tab typed later", () => {
    const view = editorWith("ab", { showTabs: true });
    view.dispatch({ changes: { from: 1, insert: "\t" } });
    expect(view.contentDOM.querySelectorAll(".cm-tab-highlight")).toHaveLength(1);
  });
});
