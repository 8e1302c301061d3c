import type { Extension } from "@codemirror/state";
import { keymap, type Command } from "@codemirror/view";

/**
 * Enter: a line break followed by the leading whitespace of the line that holds the selection
 * start, taken from the whole line even when the cursor stands inside that whitespace.
 */
export const insertNewlineKeepIndent: Command = (view) => {
  const { state } = view;
  const line = state.doc.lineAt(state.selection.main.from);
  // Spaces and tabs only: JavaScript's \s would also copy a byte-order mark or other
  // invisible spaces into the new line.
  const indent = /^[ \t]*/.exec(line.text)?.[0] ?? "";
  view.dispatch(
    state.update(state.replaceSelection(`\n${indent}`), { userEvent: "input", scrollIntoView: true }),
  );
  return true;
};

/**
 * The editor's own Enter key, consulted before the other Enter bindings of its precedence:
 * it copies the current line's indentation rather than computing one (Shift+Enter still gets
 * the language's indentation from the default bindings).
 */
export function enterHandler(): Extension {
  return keymap.of([{ key: "Enter", run: insertNewlineKeepIndent }]);
}
