import { EditorSelection, StateEffect, Transaction, type Extension } from "@codemirror/state";
import { EditorView, runScopeHandlers } from "@codemirror/view";

import type { ChangeCallbacks } from "./changeReporter";
import { createEditorState, defaultEditorSettings, type EditorSettings } from "./editorSetup";

/**
 * Split a document written with selection marks: "|" is the cursor, "[" … "]" a range from
 * anchor to head. Tests use it for documents that hold none of these characters themselves.
 */
export function parseMarked(marked: string): { doc: string; selection: EditorSelection } {
  const cursor = marked.indexOf("|");
  if (cursor >= 0) return { doc: marked.replace("|", ""), selection: EditorSelection.single(cursor) };
  const open = marked.indexOf("[");
  const close = marked.indexOf("]");
  if (open < 0 || close < 0) return { doc: marked, selection: EditorSelection.single(0) };
  const doc = marked.replace("[", "").replace("]", "");
  // "[" marks the anchor and "]" the head, in either order.
  return open < close
    ? { doc, selection: EditorSelection.single(open, close - 1) }
    : { doc, selection: EditorSelection.single(open - 1, close) };
}

/** Write a view's document with its main selection marked the way `parseMarked` reads it. */
export function markedText(view: EditorView): string {
  const { doc, selection } = view.state;
  const { anchor, head } = selection.main;
  const text = doc.toString();
  if (anchor === head) return `${text.slice(0, head)}|${text.slice(head)}`;
  return anchor < head
    ? `${text.slice(0, anchor)}[${text.slice(anchor, head)}]${text.slice(head)}`
    : `${text.slice(0, head)}]${text.slice(head, anchor)}[${text.slice(anchor)}`;
}

/**
 * A mounted editor view with the full configuration, the document and selection given by marks,
 * and `extra` extensions (such as a transaction recorder) added after it.
 */
export function editorWith(
  marked: string,
  settings: Partial<EditorSettings> = {},
  callbacks: ChangeCallbacks = {},
  extra: Extension = [],
): EditorView {
  const { doc, selection } = parseMarked(marked);
  const state = createEditorState(doc, { ...defaultEditorSettings, ...settings }, callbacks);
  const parent = document.body.appendChild(document.createElement("div"));
  const view = new EditorView({ state, parent });
  view.dispatch({ selection, effects: StateEffect.appendConfig.of(extra) });
  return view;
}

/** Press a key such as "Tab", "Shift-Tab" or "Ctrl-Alt-g" in the text area; true when a binding took it. */
export function press(view: EditorView, spec: string): boolean {
  const parts = spec.split("-");
  const key = parts.pop() ?? "";
  const event = new KeyboardEvent("keydown", {
    key,
    ctrlKey: parts.includes("Ctrl"),
    shiftKey: parts.includes("Shift"),
    altKey: parts.includes("Alt"),
    metaKey: parts.includes("Meta"),
    bubbles: true,
    cancelable: true,
  });
  return runScopeHandlers(view, event, "editor");
}

/** Type text at the selection as the browser's input would, giving input handlers their say first. */
export function typeText(view: EditorView, text: string): void {
  const { from, to } = view.state.selection.main;
  const insert = (): Transaction =>
    view.state.update({
      changes: { from, to, insert: text },
      selection: { anchor: from + text.length },
      userEvent: "input.type",
    });
  const handled = view.state
    .facet(EditorView.inputHandler)
    .some((handler) => handler(view, from, to, text, insert));
  if (!handled) view.dispatch(insert());
}

/**
 * Paste text into the text area as the browser does: a `paste` event whose clipboard data offers
 * the text as text/plain, handled by the view's own paste path (and the handlers before it).
 */
export function pasteText(view: EditorView, text: string): void {
  const event = new Event("paste", { bubbles: true, cancelable: true });
  const clipboardData = {
    types: ["text/plain"],
    getData: (type: string) => (type === "text/plain" ? text : ""),
  };
  Object.defineProperty(event, "clipboardData", { value: clipboardData });
  view.contentDOM.dispatchEvent(event);
}

/** An extension that collects the user-event kind of every document change. */
export function userEventRecorder(events: (string | undefined)[]): Extension {
  return EditorView.updateListener.of((update) => {
    for (const tr of update.transactions)
      if (tr.docChanged) events.push(tr.annotation(Transaction.userEvent));
  });
}
