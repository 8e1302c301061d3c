import { describe, expect, it } from "vitest";

import { cssFontFamily } from "./cssFontFamily";

describe("a font family name in CSS", () => {
  it.each([
    ["JetBrains Mono", '"JetBrains Mono"'],
    ["0xProto", '"0xProto"'],
    ["Consolas", '"Consolas"'],
    ['Say "Mono"', '"Say \\"Mono\\""'],
    ["Back\\slash", '"Back\\\\slash"'],
    ["Line\nbreak", '"Line\\a break"'],
    ["", '""'],
    ["monospace", "monospace"],
    ["sans-serif", "sans-serif"],
    ["ui-monospace", "ui-monospace"],
    ["Monospace", '"Monospace"'],
    ["monospace, serif", '"monospace, serif"'],
  ])("%j is written %s", (name, css) => {
    expect(cssFontFamily(name)).toBe(css);
  });

  // jsdom's style parser turns down an escaped quote inside a string (a browser takes it), so the
  // quote rows are checked in the table above only.
  it.each(["0xProto", "Back\\slash", "monospace"])(
    "%j is taken by the page's style parser as one family",
    (name) => {
      const style = document.createElement("div").style;
      style.fontFamily = `${cssFontFamily(name)}, monospace`;
      expect(style.fontFamily).toBe(`${cssFontFamily(name)}, monospace`);
    },
  );
});
