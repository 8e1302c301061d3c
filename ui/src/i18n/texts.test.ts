import { describe, expect, it } from "vitest";

import { en, type MessageTable } from "./en";
import englishTexts from "./fixtures/en.json";
import japaneseTexts from "./fixtures/ja.json";
import { ja } from "./ja";

/** A table as one flat record from full dotted key to text. */
function textsOf(table: MessageTable, prefix = ""): Record<string, string> {
  return Object.fromEntries(
    Object.entries(table).flatMap(([part, node]) =>
      typeof node === "string" ? [[prefix + part, node]] : Object.entries(textsOf(node, `${prefix}${part}.`)),
    ),
  );
}

describe("the message tables", () => {
  // The fixtures are written out from the catalog as it is meant to read, key by key; a text
  // that drifts, a key that goes missing and a key that appears all show up here.
  it.each([
    ["English", en, englishTexts],
    ["Japanese", ja, japaneseTexts],
  ])("hold every %s text of the catalog and nothing else", (_language, table, texts) => {
    expect(textsOf(table)).toStrictEqual(texts);
  });

  it("pin all 221 keys of each language", () => {
    expect(Object.keys(englishTexts)).toHaveLength(221);
    expect(Object.keys(japaneseTexts)).toEqual(Object.keys(englishTexts));
  });
});
