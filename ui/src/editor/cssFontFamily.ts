// A stored font family is a name the user picked, never CSS syntax: unquoted, a name that starts
// with a digit ("0xProto") or holds a quote makes the whole font-family declaration invalid, and
// the text falls back to the page's proportional font.

/** The generic families, which CSS knows as keywords and would not recognise once quoted. */
const genericFamilies = new Set([
  "serif",
  "sans-serif",
  "monospace",
  "cursive",
  "fantasy",
  "system-ui",
  "ui-serif",
  "ui-sans-serif",
  "ui-monospace",
  "ui-rounded",
  "math",
  "emoji",
  "fangsong",
]);

/**
 * `name` as one CSS font family: a generic family as its keyword, any other name as a quoted
 * string with its quotes, backslashes and control characters escaped.
 */
export function cssFontFamily(name: string): string {
  if (genericFamilies.has(name)) return name;
  const escaped = name.replace(/["\\\p{Cc}]/gu, (character) =>
    character === '"' || character === "\\" ? `\\${character}` : `\\${character.charCodeAt(0).toString(16)} `,
  );
  return `"${escaped}"`;
}
