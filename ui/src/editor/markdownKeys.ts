import { deleteMarkupBackward, insertNewlineContinueMarkupCommand } from "@codemirror/lang-markdown";
import { syntaxTree } from "@codemirror/language";
import { Prec, type Extension } from "@codemirror/state";
import { keymap, type Command } from "@codemirror/view";

/**
 * Enter at the end of a quote line holding nothing but its marker ends the quote: the marker is
 * removed. The stock continuation would first add a blank quote line and end only on the next.
 */
export const endEmptyQuote: Command = ({ state, dispatch }) => {
  const { main } = state.selection;
  const line = state.doc.lineAt(main.head);
  if (!main.empty || main.head !== line.to || !/^ {0,3}> ?$/.test(line.text)) return false;
  const mark = syntaxTree(state).resolveInner(line.from + line.text.indexOf(">"), 1);
  if (mark.name !== "QuoteMark") return false;
  dispatch(
    state.update({ changes: { from: line.from, to: line.to }, userEvent: "delete", scrollIntoView: true }),
  );
  return true;
};

/**
 * Markdown's list and quote editing, ranked above the editor's own Enter handler: Enter continues
 * a list item or quote (renumbering ordered lists) and ends it on an item holding only its marker;
 * Backspace right after a marker removes it. Where they have nothing to do the key goes on.
 */
export function markdownEditing(): Extension {
  return Prec.high(
    keymap.of([
      { key: "Enter", run: endEmptyQuote },
      // Without tight-list handling an empty item always ends the list, instead of the second
      // item of a tight list turning the list loose.
      { key: "Enter", run: insertNewlineContinueMarkupCommand({ nonTightLists: false }) },
      { key: "Backspace", run: deleteMarkupBackward },
    ]),
  );
}
