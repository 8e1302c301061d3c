// Half of a UTF-16 surrogate pair in the editor's text: a script or an input method can leave
// one, UTF-8 cannot store it, and the host keeps U+FFFD in its place. The user hears of it.
import type { ChangeSet } from "@codemirror/state";

/** A surrogate that is not half of a pair: in a Unicode pattern, a pair is one code point. */
const loneSurrogate = /\p{Cs}/u;

/** Whether the editor's changes insert half of a surrogate pair. */
export function insertsLoneSurrogate(changes: ChangeSet): boolean {
  let found = false;
  changes.iterChanges((_fromA, _toA, _fromB, _toB, inserted) => {
    if (found) return;
    for (const line of inserted.iterLines()) {
      if (loneSurrogate.test(line)) {
        found = true;
        return;
      }
    }
  });
  return found;
}
