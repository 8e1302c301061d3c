import { type EditorState, type Extension, type Line } from "@codemirror/state";
import { keymap, type Command } from "@codemirror/view";

/** Each line from the selection start's line to its end's line, once, even when the end sits at column 1. */
function linesOfSelection(state: EditorState): Line[] {
  const { from, to } = state.selection.main;
  const lines: Line[] = [];
  const last = state.doc.lineAt(to).number;
  for (let number = state.doc.lineAt(from).number; number <= last; number++)
    lines.push(state.doc.line(number));
  return lines;
}

/** Tab: a tab character at the start of every selected line, or in place of the selection. */
export const insertTabOrIndent: Command = (view) => {
  const { state } = view;
  const { from, to } = state.selection.main;
  const spec =
    from !== to && state.doc.lineAt(from).number !== state.doc.lineAt(to).number
      ? { changes: linesOfSelection(state).map((line) => ({ from: line.from, insert: "\t" })) }
      : state.replaceSelection("\t");
  view.dispatch(state.update(spec, { userEvent: "input", scrollIntoView: true }));
  return true;
};

/** Shift+Tab: drop one leading tab, or up to one tab width of leading spaces, from every selected line. */
export const outdentLines: Command = (view) => {
  const { state } = view;
  const changes = linesOfSelection(state).flatMap((line) => {
    if (line.text.startsWith("\t")) return [{ from: line.from, to: line.from + 1 }];
    const spaces = /^ */.exec(line.text)?.[0].length ?? 0;
    return spaces > 0 ? [{ from: line.from, to: line.from + Math.min(spaces, state.tabSize) }] : [];
  });
  if (changes.length > 0) view.dispatch({ changes, userEvent: "input", scrollIntoView: true });
  return true;
};

/**
 * The editor's own Tab key: Tab indents the lines of a multi-line selection with a tab each or
 * inserts a tab, Shift+Tab outdents. The key is always reported as handled, so focus never moves
 * (unless the text component's Tab-moves-focus mode is on, which keeps the key from any binding).
 * Tab with Ctrl, Alt or the Windows key is left alone.
 */
export function tabHandler(): Extension {
  return keymap.of([{ key: "Tab", run: insertTabOrIndent, shift: outdentLines }]);
}
