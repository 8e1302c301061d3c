// The document a window starts with: how a file is read into the editor, the start file the
// host read ahead, and the page shown once the stored settings are in place.

import { flushSync } from "svelte";

import type { EncodingName, FileReadAhead, OpenedDocument } from "../shell/commands";

/** How a file is read into the editor. */
export interface OpenWay {
  /** The encoding to read it in; else the one the host finds. */
  encoding?: EncodingName | undefined;
  /** What `open_document` answered when the host read the file ahead. */
  opening?: Promise<OpenedDocument> | undefined;
  /**
   * The document the window starts with, which the editor took no keys before: it opens without
   * the unsaved-changes question that a user's Open asks.
   */
  atStart?: boolean;
}

/** What `open_document` answered for a start file the host read ahead, as its call would; none when it did not. */
export function readAhead(start: FileReadAhead): Promise<OpenedDocument> | undefined {
  if (start.opened) return Promise.resolve(start.opened);
  return start.openError === undefined ? undefined : Promise.reject(start.openError);
}

/**
 * Shows the page's content, hidden since the page loaded (`data-starting` on the root, in
 * index.html): painted before the stored settings answered, it would show the default theme for
 * a frame or more, a flash of dark in a light window. Hidden, it is still laid out and the editor
 * still measures, so the first frame shown is complete and in the stored theme.
 */
export function showPage(): void {
  // The theme and the editor view follow the settings through effects, which must run first.
  flushSync();
  document.documentElement.removeAttribute("data-starting");
}
