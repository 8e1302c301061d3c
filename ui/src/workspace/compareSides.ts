// The two sides of Compare as CodeMirror's merge view shows them: the file on disk on the left,
// read-only, and the user's version on the right, which the user edits and takes the file's
// chunks into (with the arrows between the sides, or Alt+Left at a chunk).

import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { goToNextChunk, goToPreviousChunk, MergeView } from "@codemirror/merge";
import { EditorState, type Extension } from "@codemirror/state";
import { EditorView, keymap, lineNumbers } from "@codemirror/view";

import { isLightThemeId } from "../appearance/themes";
import { commonLayer } from "../editor/commonLayer";
import { darkLayer } from "../editor/darkLayer";
import { languageMode } from "../editor/languages";
import { lightLayer } from "../editor/lightLayer";

/** How the sides look: as the editor does. */
export interface CompareLook {
  language: string;
  themeId: string;
  fontSize: number;
  fontFamily: string;
  lineHeight: number;
  /** The sides' accessible names, and the merge view's own words (its arrows' label). */
  diskLabel: string;
  mineLabel: string;
  phrases: Record<string, string>;
}

/**
 * Replaces the chunk at the cursor of the user's side with the file's text for it, as the arrow
 * between the sides does; false when the cursor is in no chunk.
 */
export function takeChunkFromDisk(merge: MergeView): boolean {
  const mine = merge.b;
  const head = mine.state.selection.main.head;
  const chunk = merge.chunks.find((candidate) => candidate.fromB <= head && head <= candidate.endB);
  if (!chunk) return false;
  const disk = merge.a.state;
  let insert = disk.sliceDoc(chunk.fromA, Math.max(chunk.fromA, chunk.toA - 1));
  if (chunk.fromA !== chunk.toA && chunk.toB <= mine.state.doc.length) insert += disk.lineBreak;
  mine.dispatch({
    changes: { from: chunk.fromB, to: Math.min(mine.state.doc.length, chunk.toB), insert },
    userEvent: "revert",
  });
  return true;
}

function sideExtensions(look: CompareLook, label: string): Extension {
  return [
    commonLayer(look),
    languageMode(look.language) ?? [],
    lineNumbers(),
    EditorState.phrases.of(look.phrases),
    EditorView.contentAttributes.of({ "aria-label": label }),
    isLightThemeId(look.themeId) ? lightLayer() : darkLayer(),
  ];
}

/**
 * A merge view in `parent`: `disk` on the left, read-only, `mine` on the right with its own undo
 * history; Alt+Down and Alt+Up go to the next and previous chunk on either side, and Alt+Left on
 * the right takes the file's text for the chunk at the cursor.
 */
export function compareSides(parent: HTMLElement, disk: string, mine: string, look: CompareLook): MergeView {
  const chunkKeys = keymap.of([
    { key: "Alt-ArrowDown", run: goToNextChunk },
    { key: "Alt-ArrowUp", run: goToPreviousChunk },
  ]);
  const merge: MergeView = new MergeView({
    a: {
      doc: disk,
      extensions: [
        sideExtensions(look, look.diskLabel),
        chunkKeys,
        EditorState.readOnly.of(true),
        EditorView.editable.of(false),
      ],
    },
    b: {
      doc: mine,
      extensions: [
        sideExtensions(look, look.mineLabel),
        history(),
        chunkKeys,
        keymap.of([
          { key: "Alt-ArrowLeft", run: () => takeChunkFromDisk(merge) },
          ...defaultKeymap,
          ...historyKeymap,
        ]),
      ],
    },
    parent,
    revertControls: "a-to-b",
    highlightChanges: true,
    gutter: true,
  });
  return merge;
}
