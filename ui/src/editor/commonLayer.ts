import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

import { cssFontFamily } from "./cssFontFamily";

/** The text metrics the common style layer applies. */
export interface TextMetrics {
  fontSize: number;
  fontFamily: string;
  lineHeight: number;
}

// Same selectors as the stock themes use for the selection: placed earlier among the
// extensions, this layer's rule then wins over theirs at equal specificity.
const selection =
  "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection";

// Built once for every view: each theme adds its rules to the page for good, so the text metrics
// come from variables on the view's own element instead of rules made per value.
const commonTheme = EditorView.theme({
  "&": { fontSize: "var(--editor-font-size)", fontFamily: "var(--editor-font-family)", height: "100%" },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": { fontFamily: "inherit", lineHeight: "var(--editor-line-height)", overflow: "auto" },
  [selection]: { backgroundColor: "var(--editor-selection-bg)" },
  ".cm-panels": { backgroundColor: "var(--toolbar-bg)", color: "var(--toolbar-fg)" },
  ".cm-panels .cm-button": {
    backgroundImage: "none",
    backgroundColor: "var(--toolbar-button-hover-bg)",
    color: "var(--toolbar-fg)",
    border: "1px solid var(--toolbar-border)",
    borderRadius: "4px",
  },
  ".cm-panels .cm-textfield": {
    backgroundColor: "var(--editor-bg)",
    color: "var(--editor-fg)",
    border: "1px solid var(--toolbar-border)",
    borderRadius: "4px",
  },
  ".cm-tab-highlight": { position: "relative" },
  ".cm-tab-highlight::before": {
    content: '"→"',
    position: "absolute",
    left: "0",
    color: "var(--editor-gutter-fg)",
    opacity: "0.4",
    userSelect: "none",
    pointerEvents: "none",
  },
  ".cm-scroller::-webkit-scrollbar": { width: "8px", height: "8px" },
  ".cm-scroller::-webkit-scrollbar-thumb": {
    backgroundColor: "var(--scrollbar-thumb)",
    borderRadius: "4px",
  },
  ".cm-scroller::-webkit-scrollbar-track": { backgroundColor: "var(--scrollbar-track)" },
  // The drawn cursor layer gets its blink animation as an inline style, hence the priority.
  "body.cursor-blink-off & .cm-cursorLayer": { animation: "none !important" },
});

/**
 * The text metrics as variables in the style attribute of the view's element; the page's style
 * parser writes the declarations, and the font family goes in as one quoted name, never as CSS.
 */
function metricVariables({ fontSize, fontFamily, lineHeight }: TextMetrics): string {
  const style = document.createElement("div").style;
  style.setProperty("--editor-font-size", `${fontSize}px`);
  style.setProperty("--editor-font-family", cssFontFamily(fontFamily));
  style.setProperty("--editor-line-height", String(lineHeight));
  return style.cssText;
}

/**
 * The style layer every editor view carries, whichever theme styling follows: font and line
 * height, the selection colour, panels, the tab arrow, slim scroll bars, no focus outline, and a
 * steady caret while the page's body has `cursor-blink-off`. Colours come from the view variables.
 */
export function commonLayer(metrics: TextMetrics): Extension {
  return [commonTheme, EditorView.editorAttributes.of({ style: metricVariables(metrics) })];
}
