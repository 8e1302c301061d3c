import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

// Built once: every theme adds its rules to the page for good, and a rebuild must not add more.
const lightTheme = EditorView.theme(
  {
    "&": { backgroundColor: "var(--editor-bg)", color: "var(--editor-fg)" },
    ".cm-content": { caretColor: "var(--editor-cursor-color)" },
    ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--editor-cursor-color)" },
    "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection":
      { backgroundColor: "var(--editor-selection-bg)" },
    ".cm-activeLine": { backgroundColor: "var(--editor-active-line-bg)" },
    ".cm-gutters": {
      backgroundColor: "var(--editor-gutter-bg)",
      color: "var(--editor-gutter-fg)",
      border: "none",
    },
    ".cm-activeLineGutter": {
      backgroundColor: "var(--editor-active-line-bg)",
      color: "var(--editor-gutter-active-fg)",
    },
    ".cm-searchMatch": { backgroundColor: "#ffd70044", outline: "1px solid #ffd700" },
    ".cm-searchMatch.cm-searchMatch-selected": { backgroundColor: "#ff8c0044" },
  },
  { dark: false },
);

/**
 * The light styling: text area, caret, active line and gutter take the theme's view variables,
 * search matches a golden tint. Syntax colours stay the fallback palette.
 */
export function lightLayer(): Extension {
  return lightTheme;
}
