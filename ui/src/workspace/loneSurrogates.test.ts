import { ChangeSet } from "@codemirror/state";
import { describe, expect, it } from "vitest";

import { insertsLoneSurrogate } from "./loneSurrogates";

describe("half of a surrogate pair typed into the editor", () => {
  it.each([
    { name: "plain text", insert: "abc", found: false },
    { name: "a whole emoji", insert: "a😀b", found: false },
    { name: "a high half alone", insert: "a\uD83D", found: true },
    { name: "a low half alone", insert: "\uDE00b", found: true },
    { name: "halves in the wrong order", insert: "\uDE00\uD83D", found: true },
    { name: "on a later line of the insertion", insert: "one\ntwo \uD83D", found: true },
  ])("$name", ({ insert, found }) => {
    const changes = ChangeSet.of([{ from: 1, insert }], 2);
    expect(insertsLoneSurrogate(changes)).toBe(found);
  });

  it("is not found in text that is only deleted", () => {
    expect(insertsLoneSurrogate(ChangeSet.of([{ from: 0, to: 1 }], 2))).toBe(false);
  });
});
