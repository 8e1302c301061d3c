import type { ChangeSet, Extension, Text } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

/** The editor view's outputs; either may be absent. */
export interface ChangeCallbacks {
  /** The whole document text after every change. */
  readonly onchange?: ((text: string) => void) | undefined;
  /**
   * The changes of every update that changed the text (all its transactions in one set, sized by
   * the change, not the document), and the selection head after them.
   */
  readonly onchanges?: ((changes: ChangeSet, cursor: number) => void) | undefined;
  /** Called after every change, without the text: for a dirty flag whose cost must not grow with the document. */
  readonly onedit?: (() => void) | undefined;
  /** Line and column (1-based) of the selection head and the document length, in UTF-16 code units. */
  readonly oncursorchange?: ((line: number, column: number, length: number) => void) | undefined;
  /** An input method's composition began: the text as it stands may come back. */
  readonly oncompositionstart?: (() => void) | undefined;
  /**
   * The text is back to what it was when the composition began (the composition was dropped, with
   * Escape say): reported in place of `onedit`, so the document can count as unchanged again.
   */
  readonly oncompositiondropped?: (() => void) | undefined;
}

/**
 * Report document and selection changes synchronously, `onchanges`, `onchange` and `onedit` before `oncursorchange`.
 * The callbacks are read at each report, so the caller may swap them without a rebuild.
 * The whole text is only built when someone listens for it: on a large document that string
 * is the one per-keystroke cost that grows with the document. While an input method composes,
 * a change that brings the text back to where the composition began is reported as the
 * composition dropped, not as an edit.
 */
export function changeReporter(callbacks: ChangeCallbacks): Extension {
  let beforeComposition: Text | null = null;
  return [
    EditorView.domEventHandlers({
      compositionstart: (_event, view) => {
        beforeComposition = view.state.doc;
        callbacks.oncompositionstart?.();
        return false;
      },
    }),
    // The composition's changes arrive up to its end and just after it; the next key of the
    // user's own (one no input method holds) begins edits of another kind. An observer, since the
    // key's binding may take the key before any handler.
    EditorView.domEventObservers({
      keydown: (event) => {
        if (!event.isComposing && event.keyCode !== 229) beforeComposition = null;
      },
    }),
    EditorView.updateListener.of((update) => {
      const { onchange, onchanges, onedit, oncursorchange, oncompositiondropped } = callbacks;
      if (update.docChanged) {
        onchanges?.(update.changes, update.state.selection.main.head);
        onchange?.(update.state.doc.toString());
        if (beforeComposition && update.state.doc.eq(beforeComposition)) oncompositiondropped?.();
        else onedit?.();
      }
      if ((update.docChanged || update.selectionSet) && oncursorchange) {
        const { doc, selection } = update.state;
        const head = selection.main.head;
        const line = doc.lineAt(head);
        oncursorchange(line.number, head - line.from + 1, doc.length);
      }
    }),
  ];
}
