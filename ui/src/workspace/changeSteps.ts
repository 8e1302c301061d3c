// A change set that brings much text, cut into steps that each bring at most a piece of it. The
// host applies the steps one after another and ends with the text the whole set makes; none of
// them makes a string or a message of more than a piece, on either side of the bridge.

import type { ChangeSet, Text } from "@codemirror/state";

/** One step: a change set in the editor's JSON form, and the selection head after it. */
export interface ChangeStep {
  changes: unknown[];
  cursor: number;
}

/** How many UTF-16 units of text `changes` inserts in all. */
export function insertedLength(changes: ChangeSet): number {
  let length = 0;
  changes.iterChanges((_fromA, _toA, _fromB, _toB, inserted) => (length += inserted.length));
  return length;
}

/**
 * The steps that make what `changes` makes, made as they are asked for: each change in turn, its
 * removal with the first piece of its text, then each further piece inserted after the one before.
 * A piece holds at most `pieceLength` units and ends after a line break when one is in it, never
 * between the halves of a surrogate pair. `cursor` is the selection head after the whole set.
 */
export function* changeSteps(changes: ChangeSet, cursor: number, pieceLength: number): Generator<ChangeStep> {
  const edits: { at: number; removed: number; inserted: Text }[] = [];
  // With the changes before it made, each change starts where the new text has it.
  changes.iterChanges((fromA, toA, fromB, _toB, inserted) =>
    edits.push({ at: fromB, removed: toA - fromA, inserted }),
  );
  let length = changes.length;
  for (const { at, removed, inserted } of edits) {
    let position = at;
    let toRemove = removed;
    let start = 0;
    do {
      const end = pieceEnd(inserted, start, pieceLength);
      const lines = end > start ? inserted.sliceString(start, end).split("\n") : [];
      const rest = length - position - toRemove;
      const step = [...(position > 0 ? [position] : []), [toRemove, ...lines], ...(rest > 0 ? [rest] : [])];
      length += end - start - toRemove;
      position += end - start;
      toRemove = 0;
      start = end;
      yield { changes: step, cursor: Math.min(cursor, length) };
    } while (start < inserted.length);
  }
}

/** Where the piece of `text` that begins at `start` ends. */
function pieceEnd(text: Text, start: number, pieceLength: number): number {
  const end = start + pieceLength;
  if (end >= text.length) return text.length;
  const line = text.lineAt(end);
  if (line.from > start) return line.from;
  // One line longer than a piece: cut inside it, but not inside a character.
  const before = text.sliceString(end - 1, end).charCodeAt(0);
  if (before < 0xd800 || before > 0xdbff) return end;
  return end - 1 > start ? end - 1 : end + 1;
}
