import { deleteMarkupBackward, insertNewlineContinueMarkupCommand } from "@codemirror/lang-markdown";
import { syntaxTree } from "@codemirror/language";
import { Prec, type EditorState, type Extension } from "@codemirror/state";
import { keymap, type Command } from "@codemirror/view";

/** What may stand before a line's last quote marker on a line that holds only markers. */
const onlyMarkers = /^(?:[ \t]|>|[-+*](?=[ \t])|\d{1,9}[.)](?=[ \t]))*$/;

/**
 * Enter at the end of a line holding nothing but markers, the last a quote marker followed by
 * nothing but spaces or tabs, ends that quote: its marker is removed and the markers around it
 * (an outer quote, a list item's indentation) stay. The stock continuation would first add a
 * blank quote line and end only on the next.
 */
export const endEmptyQuote: Command = ({ state, dispatch }) => {
  const { main } = state.selection;
  const line = state.doc.lineAt(main.head);
  const last = line.text.lastIndexOf(">");
  if (!main.empty || main.head !== line.to || last < 0) return false;
  if (!/^>[ \t]*$/.test(line.text.slice(last)) || !onlyMarkers.test(line.text.slice(0, last))) return false;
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

/** Whether a position lies in a fenced code block, whose lines are code even where they look like markers. */
function inFencedCode(state: EditorState, pos: number): boolean {
  const inner = syntaxTree(state).resolveInner(pos, -1);
  for (let node: typeof inner | null = inner; node; node = node.parent) {
    if (node.name === "FencedCode") return true;
  }
  return false;
}

/**
 * A Markdown Enter command that leaves the key to the editor's own Enter inside a fenced code
 * block, also one nested in a quote or a list item: there a marker-like line is code, and
 * removing or continuing its marker would break the fence.
 */
function outsideFencedCode(command: Command): Command {
  return (view) => !inFencedCode(view.state, view.state.selection.main.head) && command(view);
}

/**
 * Markdown's list and quote editing, ranked above the editor's own Enter handler: Enter continues
 * a list item or quote (renumbering ordered lists) and ends it on an item holding only its marker;
 * Backspace right after a marker removes it. Where they have nothing to do the key goes on, and
 * Enter inside a fenced code block always goes on to the editor's own Enter.
 */
export function markdownEditing(): Extension {
  return Prec.high(
    keymap.of([
      { key: "Enter", run: outsideFencedCode(endEmptyQuote) },
      // Without tight-list handling an empty item always ends the list, instead of the second
      // item of a tight list turning the list loose.
      { key: "Enter", run: outsideFencedCode(insertNewlineContinueMarkupCommand({ nonTightLists: false })) },
      { key: "Backspace", run: deleteMarkupBackward },
    ]),
  );
}
