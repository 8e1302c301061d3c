import type { Extension } from "@codemirror/state";
import { keymap, type Command } from "@codemirror/view";

// Every whitespace character but the byte-order mark, which JavaScript's \s also counts: spaces,
// tabs, the ideographic space of Japanese indentation and the other Unicode spaces are copied,
// and a byte-order mark ends the indentation instead of spreading to the new line.
const leadingWhitespace = /^[^\S\uFEFF]*/;

/**
 * Enter: a line break followed by the leading whitespace of the line that holds the selection
 * start, taken from the whole line even when the cursor stands inside that whitespace.
 */
export const insertNewlineKeepIndent: Command = (view) => {
  const { state } = view;
  const line = state.doc.lineAt(state.selection.main.from);
  const indent = leadingWhitespace.exec(line.text)?.[0] ?? "";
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
