import { deleteMarkupBackward, insertNewlineContinueMarkupCommand } from "@codemirror/lang-markdown";
import { syntaxTree } from "@codemirror/language";
import { Prec, type Extension } from "@codemirror/state";
import { keymap, type Command } from "@codemirror/view";

/** What may stand before a line's last quote marker on a line that holds only markers. */
const onlyMarkers = /^(?:[ \t]|>|[-+*](?=[ \t])|\d{1,9}[.)](?=[ \t]))*$/;

/**
 * Enter at the end of a line holding nothing but markers, the last a quote marker, ends that
 * quote: its marker is removed and the markers around it (an outer quote, a list item's
 * indentation) stay. The stock continuation would first add a blank quote line and end only on
 * the next.
 */
export const endEmptyQuote: Command = ({ state, dispatch }) => {
  const { main } = state.selection;
  const line = state.doc.lineAt(main.head);
  const last = line.text.lastIndexOf(">");
  if (!main.empty || main.head !== line.to || last < 0) return false;
  if (!/^> ?$/.test(line.text.slice(last)) || !onlyMarkers.test(line.text.slice(0, last))) return false;
  const mark = syntaxTree(state).resolveInner(line.from + last, 1);
  if (mark.name !== "QuoteMark") return false;
  dispatch(
    state.update({
      changes: { from: line.from + last, to: line.to },
      userEvent: "delete",
      scrollIntoView: true,
    }),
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
