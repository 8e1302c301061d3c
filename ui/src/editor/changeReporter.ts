import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

/** The editor view's outputs; either may be absent. */
export interface ChangeCallbacks {
  /** The whole document text after every change. */
  readonly onchange?: ((text: string) => void) | undefined;
  /** Called after every change, without the text: for a dirty flag whose cost must not grow with the document. */
  readonly onedit?: (() => void) | undefined;
  /** Line and column (1-based) of the selection head and the document length, in UTF-16 code units. */
  readonly oncursorchange?: ((line: number, column: number, length: number) => void) | undefined;
}

/**
 * Report document and selection changes synchronously, `onchange` and `onedit` before `oncursorchange`.
 * The callbacks are read at each report, so the caller may swap them without a rebuild.
 * The whole text is only built when someone listens for it: on a large document that string
 * is the one per-keystroke cost that grows with the document.
 */
export function changeReporter(callbacks: ChangeCallbacks): Extension {
  return EditorView.updateListener.of((update) => {
    const { onchange, onedit, oncursorchange } = callbacks;
    if (update.docChanged) {
      onchange?.(update.state.doc.toString());
      onedit?.();
    }
    if ((update.docChanged || update.selectionSet) && oncursorchange) {
      const { doc, selection } = update.state;
      const head = selection.main.head;
      const line = doc.lineAt(head);
      oncursorchange(line.number, head - line.from + 1, doc.length);
    }
  });
}
