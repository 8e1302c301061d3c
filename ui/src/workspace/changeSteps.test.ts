import { ChangeSet, Text, type ChangeSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";

import { changeSteps, insertedLength } from "./changeSteps";

const lines = (count: number, line: string) =>
  Array.from({ length: count }, (_, n) => `${n} ${line}`).join("\n");

describe("a change set cut into steps", () => {
  it.each<[string, string, (doc: Text) => ChangeSpec, number]>([
    [
      "a paste of many lines into the middle",
      "head\ntail",
      () => ({ from: 2, insert: lines(50, "pasted") }),
      16,
    ],
    ["a paste over a selection", "abcdef\nghi", () => ({ from: 1, to: 8, insert: lines(20, "x") }), 10],
    [
      "several changes, the later ones big",
      "one two three",
      (doc) => [
        { from: 0, to: 3, insert: "1" },
        { from: 4, insert: lines(30, "middle") },
        { from: doc.length, insert: lines(30, "end") },
      ],
      12,
    ],
    [
      "one long line of emoji, cut between characters only",
      "ab",
      () => ({ from: 1, insert: "😀".repeat(40) }),
      7,
    ],
    ["a removal alone", "remove all of this", (doc) => ({ from: 0, to: doc.length }), 4],
    ["text that ends with a line break", "", () => ({ from: 0, insert: "a\nbb\nccc\n" }), 3],
  ])("ends with the text the set makes: %s", (_, before, spec, pieceLength) => {
    const doc = Text.of(before.split("\n"));
    const changes = ChangeSet.of(spec(doc), doc.length);
    const cursor = changes.newLength;
    let text = doc;
    const steps = [...changeSteps(changes, cursor, pieceLength)];
    for (const step of steps) {
      const applied = ChangeSet.fromJSON(step.changes);
      expect(insertedLength(applied)).toBeLessThanOrEqual(pieceLength);
      text = applied.apply(text);
      expect(step.cursor).toBeLessThanOrEqual(text.length);
      // No piece ends in the middle of a surrogate pair.
      applied.iterChanges((_a, _b, _c, _d, inserted) =>
        expect(inserted.toString()).not.toMatch(/[\ud800-\udbff]$/),
      );
    }
    expect(text.toString()).toBe(changes.apply(doc).toString());
    expect(steps.at(-1)!.cursor).toBe(cursor);
    expect(steps.length).toBeGreaterThanOrEqual(Math.ceil(insertedLength(changes) / pieceLength));
  });

  it("ends its pieces after a line break where one is in reach", () => {
    const changes = ChangeSet.of({ from: 0, insert: "aaa\nbbb\nccc" }, 0);
    const inserted = [...changeSteps(changes, 0, 6)].map((step) => ChangeSet.fromJSON(step.changes));
    const texts = inserted.map((set) => {
      let piece = "";
      set.iterChanges((_a, _b, _c, _d, text) => (piece += text.toString()));
      return piece;
    });
    expect(texts).toEqual(["aaa\n", "bbb\n", "ccc"]);
  });
});
