import { ensureSyntaxTree, language } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { editorWith, markedText, pasteText, press, typeText, userEventRecorder } from "./editorTestHarness";
import { hasLanguageMode, languageIds, languageMode, loadLanguageMode } from "./languages";

interface CommentTokens {
  line?: string;
  block?: { open: string; close: string };
}

function commentTokens(id: string, doc = "x"): CommentTokens | undefined {
  const state = EditorState.create({ doc, extensions: languageMode(id) ?? [] });
  return state.languageDataAt<CommentTokens>("commentTokens", 0)[0];
}

// The views below are built as the page builds them once a mode's code has been loaded.
beforeAll(() => Promise.all(languageIds.map(loadLanguageMode)));

describe("loading a mode", () => {
  it("loads its code on first use: plain text until then, the whole mode after", async () => {
    vi.resetModules();
    const fresh = await import("./languages");
    expect([fresh.isLanguageModeLoaded("rust"), fresh.languageMode("rust")]).toEqual([false, undefined]);
    const loading = fresh.loadLanguageMode("rust");
    // Another mode is not loaded with it.
    await loading;
    expect(fresh.isLanguageModeLoaded("python")).toBe(false);
    const state = EditorState.create({ extensions: fresh.languageMode("rust") ?? [] });
    expect(state.facet(language)?.name).toBe("rust");
  });

  it.each(["text", "xml", "constructor"])("has nothing to load for %s, shown as plain text", async (id) => {
    vi.resetModules();
    const fresh = await import("./languages");
    expect(fresh.isLanguageModeLoaded(id)).toBe(true);
    await fresh.loadLanguageMode(id);
    expect(fresh.languageMode(id)).toBeUndefined();
  });
});

describe("language modes", () => {
  it.each([
    ["javascript", "javascript", "//", "/*"],
    ["typescript", "typescript", "//", "/*"],
    ["jsx", "javascript", "//", "/*"],
    ["tsx", "typescript", "//", "/*"],
    ["html", "html", undefined, "<!--"],
    ["css", "css", undefined, "/*"],
    ["python", "python", "#", undefined],
    ["rust", "rust", "//", "/*"],
    ["json", "json", undefined, undefined],
    ["markdown", "markdown", undefined, "<!--"],
    ["yaml", "yaml", "#", undefined],
  ])("gives %s the %s parser with line comment %j and block comment %j", (id, parser, line, block) => {
    const state = EditorState.create({ extensions: languageMode(id) ?? [] });
    expect(state.facet(language)?.name).toBe(parser);
    const tokens = commentTokens(id);
    expect([tokens?.line, tokens?.block?.open]).toEqual([line, block]);
  });

  it("has a mode for exactly the eleven coloured identifiers", () => {
    expect(languageIds.filter(hasLanguageMode)).toEqual([
      "javascript",
      "typescript",
      "jsx",
      "tsx",
      "html",
      "css",
      "python",
      "rust",
      "json",
      "markdown",
      "yaml",
    ]);
    expect(languageMode("xml")).toBeUndefined();
    expect(languageMode("constructor")).toBeUndefined();
  });

  it.each([
    ["html", "<script>let x = 1;</script>", "VariableDefinition", true],
    ["html", "<style>a { color: red }</style>", "PropertyName", true],
    ["html", "<div></span>", "MismatchedCloseTag", true],
    ["markdown", "```js\nlet x = 1;\n```\n", "CodeText", true],
    ["markdown", "```js\nlet x = 1;\n```\n", "VariableDefinition", false],
  ])("parses %s %j with a %s node: %s", (id, doc, nodeName, present) => {
    const state = EditorState.create({ doc, extensions: languageMode(id) ?? [] });
    const names = new Set<string>();
    ensureSyntaxTree(state, doc.length)?.iterate({ enter: (node) => void names.add(node.name) });
    expect(names.has(nodeName)).toBe(present);
  });
});

describe("Markdown list and quote continuation", () => {
  it.each([
    ["continues an ordered list with the next number", "1. one|", "Enter", "1. one\n2. |"],
    ["renumbers the items after", "1. one|\n2. two", "Enter", "1. one\n2. |\n3. two"],
    ["continues a bullet list", "- a|", "Enter", "- a\n- |"],
    ["continues a quote", "> q|", "Enter", "> q\n> |"],
    ["ends a list on an item holding only its marker", "1. one\n2. |", "Enter", "1. one\n|"],
    ["ends a quote on a line holding only its marker", "> q\n> |", "Enter", "> q\n|"],
    ["ends only the inner one of two empty quotes", "> > q\n> > |", "Enter", "> > q\n> |"],
    [
      "ends a quote inside a list item and stays in the item",
      "1. a\n   > q\n   > |",
      "Enter",
      "1. a\n   > q\n   |",
    ],
    ["ends a list on its first, empty item", "- |", "Enter", "|"],
    ["ends a nested list level on an empty item", "- a\n  - |", "Enter", "- a\n- |"],
    ["leaves Enter in a fenced block to the editor", "```\n  code|\n```", "Enter", "```\n  code\n  |\n```"],
    ["leaves Enter outside lists to the editor", "  text|", "Enter", "  text\n  |"],
    ["leaves a quote marker inside a fenced block alone", "```\n> |\n```", "Enter", "```\n> \n|\n```"],
    ["ends a quote on a marker followed by two spaces", "> q\n>  |", "Enter", "> q\n|"],
    ["ends a quote on a marker followed by a tab", "> q\n>\t|", "Enter", "> q\n|"],
    ["ends only the inner quote on a marker and two spaces", "> > q\n> >  |", "Enter", "> > q\n> |"],
    [
      "leaves Enter in a fenced block inside a quote to the editor",
      "> ```\n> code|\n> ```",
      "Enter",
      "> ```\n> code\n|\n> ```",
    ],
    [
      "keeps an empty quoted line of a fenced block",
      "> ```\n> |\n> ```\n\nrest",
      "Enter",
      "> ```\n> \n|\n> ```\n\nrest",
    ],
    [
      "keeps an empty quoted line with two spaces in a fenced block",
      "> ```\n>  |\n> ```",
      "Enter",
      "> ```\n>  \n|\n> ```",
    ],
    [
      "keeps the inner marker in a fenced block of a nested quote",
      "> > ```\n> > |\n> > ```",
      "Enter",
      "> > ```\n> > \n|\n> > ```",
    ],
    ["keeps the marker in an unclosed fenced block of a quote", "> ```\n> |", "Enter", "> ```\n> \n|"],
    [
      "leaves Enter on a quoted opening fence to the editor",
      "> ```js|\n> x\n> ```",
      "Enter",
      "> ```js\n|\n> x\n> ```",
    ],
    [
      "leaves a quote line in a list item's fenced block alone",
      "- ```\n  > |\n  ```",
      "Enter",
      "- ```\n  > \n  |\n  ```",
    ],
    [
      "leaves a list line in a list item's fenced block alone",
      "1. a\n   ```\n   2. |\n   ```",
      "Enter",
      "1. a\n   ```\n   2. \n   |\n   ```",
    ],
    [
      "leaves Enter in a fenced block of a list item to the editor",
      "- a\n  ```\n  code|\n  ```",
      "Enter",
      "- a\n  ```\n  code\n  |\n  ```",
    ],
    ["removes a bullet marker with Backspace", "- |", "Backspace", "|"],
  ])("%s", (_behaviour, before, key, after) => {
    const view = editorWith(before, { language: "markdown" });
    expect(press(view, key)).toBe(true);
    expect(markedText(view)).toBe(after);
  });
});

describe("tag completion", () => {
  it.each([
    ["html", "<div|", ">", "<div>|</div>"],
    ["html", "<br|", ">", "<br>|"],
    ["html", "<img src=x|", ">", "<img src=x>|"],
    ["html", "<p>a</p><p|</p>", ">", "<p>a</p><p>|</p>"],
    ["html", "<div><|", "/", "<div></div>|"],
    ["jsx", "const a = <span|", ">", "const a = <span>|</span>"],
    ["jsx", "const a = <|", ">", "const a = <>|</>"],
    ["tsx", "const a = <b|", ">", "const a = <b>|</b>"],
    ["markdown", "Text\n\n<div|", ">", "Text\n\n<div>|</div>"],
    ["javascript", "a <b|", ">", "a <b>|"],
  ])("in %s turns %j plus typed %j into %j", (language, before, typed, after) => {
    const view = editorWith(before, { language });
    typeText(view, typed);
    expect(markedText(view)).toBe(after);
  });

  it.each([
    ["html", "<div|", ">", "<div>|"],
    ["jsx", "const a = <span|", ">", "const a = <span>|"],
    ["markdown", "Text\n\n<div|", ">", "Text\n\n<div>|"],
    ["html", "<div><|", "/", "<div></|"],
  ])("in %s leaves %j plus a pasted %j as %j", (language, before, pasted, after) => {
    const events: (string | undefined)[] = [];
    const view = editorWith(before, { language }, {}, userEventRecorder(events));
    pasteText(view, pasted);
    expect(markedText(view)).toBe(after);
    expect(events).toEqual(["input.paste"]);
  });
});

describe("Markdown link paste", () => {
  it.each([
    [
      "a plain selection becomes a link",
      "see [docs] here",
      "https://x.org/a",
      "see (docs)(https://x.org/a) here",
    ],
    [
      "a www address gets https in front",
      "see [docs] here",
      "www.x.org",
      "see (docs)(https://www.x.org) here",
    ],
    ["a mail address becomes a link", "[me]", "mailto:me@x.org", "(me)(mailto:me@x.org)"],
    ["other text replaces the selection", "see [docs] here", "plain words", "see plain words here"],
    [
      "a selection crossing other syntax takes an ordinary paste",
      "**b[b** c]",
      "https://x.org",
      "**bhttps://x.org",
    ],
    [
      "a selection over a link takes an ordinary paste",
      "x [<https://y.org>]",
      "https://x.org",
      "x https://x.org",
    ],
  ])("%s", (_behaviour, before, clip, after) => {
    const view = editorWith(before, { language: "markdown" });
    pasteText(view, clip);
    // Brackets in the result are written as parentheses so they cannot be read as selection marks.
    expect(view.state.doc.toString().replace("[", "(").replace("]", ")")).toBe(after);
  });
});
