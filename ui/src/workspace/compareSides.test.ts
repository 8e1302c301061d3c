import { EditorSelection } from "@codemirror/state";
import { afterEach, describe, expect, it } from "vitest";

import { compareSides, takeChunkFromDisk } from "./compareSides";

const look = {
  language: "text",
  themeId: "dark",
  fontSize: 14,
  fontFamily: "monospace",
  lineHeight: 1.6,
  diskLabel: "On disk",
  mineLabel: "Mine",
  phrases: {},
};

let parent: HTMLElement;

afterEach(() => parent?.remove());

function sides(disk: string, mine: string, cursorAt: string) {
  parent = document.body.appendChild(document.createElement("div"));
  const merge = compareSides(parent, disk, mine, look);
  merge.b.dispatch({ selection: EditorSelection.cursor(mine.indexOf(cursorAt)) });
  return merge;
}

describe("taking a chunk from the file on disk", () => {
  it.each([
    { name: "a changed line", disk: "a\nB\nc\n", mine: "a\nb\nc\n", at: "b", result: "a\nB\nc\n" },
    { name: "the last line, without a line end", disk: "a\nB", mine: "a\nb", at: "b", result: "a\nB" },
    { name: "lines only the file has", disk: "a\nnew\nc\n", mine: "a\nc\n", at: "c", result: "a\nnew\nc\n" },
    { name: "lines only the user wrote", disk: "a\nc\n", mine: "a\nmine\nc\n", at: "mine", result: "a\nc\n" },
  ])("$name", ({ disk, mine, at, result }) => {
    const merge = sides(disk, mine, at);
    expect(takeChunkFromDisk(merge)).toBe(true);
    expect(merge.b.state.doc.toString()).toBe(result);
    expect(merge.a.state.doc.toString()).toBe(disk);
  });

  it("does nothing where the two agree", () => {
    const merge = sides("a\nb\nc\nd\ne\nF\n", "a\nb\nc\nd\ne\nf\n", "a");
    expect(takeChunkFromDisk(merge)).toBe(false);
    expect(merge.b.state.doc.toString()).toBe("a\nb\nc\nd\ne\nf\n");
  });

  it("keeps the file's side read-only", () => {
    const merge = sides("a\n", "b\n", "b");
    expect(merge.a.state.readOnly).toBe(true);
    expect(merge.b.state.readOnly).toBe(false);
  });
});
