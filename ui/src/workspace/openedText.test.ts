import { describe, expect, it } from "vitest";

import { installFakeBridge, settle } from "../shell/testBridge";
import { LineCollector, lineBreakOf, readOpenedText } from "./openedText";

describe("the lines of a text given in pieces", () => {
  it.each([
    ["no piece at all", [], [""]],
    ["pieces that end lines", ["one\n", "two\r\n", "three"], ["one", "two", "three"]],
    ["a line across three pieces", ["ab", "cd", "ef\ng"], ["abcdef", "g"]],
    ["a lone CR at a piece's end", ["a\r", "b\rc"], ["a", "b", "c"]],
    ["a CR LF pair whole at a piece's start", ["a", "\r\nb"], ["a", "b"]],
    ["a text that ends with a line break", ["a\n", "b\n"], ["a", "b", ""]],
    ["empty lines between pieces", ["\n", "\n\n"], ["", "", "", ""]],
  ])("%s", (_, pieces, lines) => {
    const collector = new LineCollector();
    for (const piece of pieces) collector.add(piece);
    const text = collector.finish();
    expect(text.toJSON()).toEqual(lines);
  });

  // A file with one kind of line end is split at that kind alone; a CR LF pair is never cut
  // between pieces, so each piece splits whole.
  it.each([
    ["LF", ["one\ntw", "o\n", "three"], ["one", "two", "three"]],
    ["CRLF", ["one\r\ntw", "o\r\n"], ["one", "two", ""]],
    ["CR", ["one\rtwo", "\rthree"], ["one", "two", "three"]],
  ] as const)("a file with %s line ends only", (lineEnding, pieces, lines) => {
    const collector = new LineCollector(lineBreakOf({ lineEnding, mixedLineEnds: false }));
    for (const piece of pieces) collector.add(piece);
    expect(collector.finish().toJSON()).toEqual(lines);
  });

  it("splits a file with mixed line ends at every kind, whichever is the most frequent", () => {
    const collector = new LineCollector(lineBreakOf({ lineEnding: "CRLF", mixedLineEnds: true }));
    collector.add("a\r\nb\nc\rd");
    expect(collector.finish().toJSON()).toEqual(["a", "b", "c", "d"]);
  });
});

describe("reading an opened text from the host", () => {
  const oneKindOfLineEnd = { lineEnding: "LF", mixedLineEnds: false } as const;

  it("asks for each piece in order, never more than one ahead of the one being split", async () => {
    const pieces = ["first\n", "sec", "ond\n", "third"];
    const asked: number[] = [];
    const answered: ((piece: string) => void)[] = [];
    installFakeBridge((call) => {
      asked.push(call.args.index as number);
      return new Promise<string>((resolve) => answered.push(resolve));
    });
    const reading = readOpenedText({ ...oneKindOfLineEnd, document: 3, pieces: pieces.length }, () => false);
    for (const [index, piece] of pieces.entries()) {
      await settle();
      expect(asked).toEqual([...Array(index + 1).keys()]);
      answered[index]!(piece);
    }
    await expect(reading.then((text) => text?.toJSON())).resolves.toEqual(["first", "second", "third"]);
  });

  it("stops once the text is no longer wanted, and answers nothing", async () => {
    const asked: number[] = [];
    let wanted = true;
    installFakeBridge((call) => {
      asked.push(call.args.index as number);
      wanted = false;
      return "piece\n";
    });
    await expect(
      readOpenedText({ ...oneKindOfLineEnd, document: 1, pieces: 5 }, () => !wanted),
    ).resolves.toBeNull();
    expect(asked).toEqual([0, 1]);
  });
});
