// A file's text read from the host in the pieces `open_document` announced, turned into the
// editor's lines as each piece arrives. The text never crosses in one string: making a string
// of many megabytes would stop the window's main loop for as long as it takes to make.

import { Text } from "@codemirror/state";

import { callCommand, type LineEnding, type OpenedDocument } from "../shell/commands";

/** Each line break a file may hold: CR LF, a lone CR or LF, as the editor reads them. */
const lineBreak = /\r\n?|\n/;

/** Each line end's characters. */
const lineEndText: Record<LineEnding, string> = { LF: "\n", CRLF: "\r\n", CR: "\r" };

/**
 * What splits an opened file's text into lines: its one kind of line end when it holds no other
 * (a split at a plain string is several times faster than at a pattern), else every kind.
 */
export function lineBreakOf(opened: Pick<OpenedDocument, "lineEnding" | "mixedLineEnds">): string | RegExp {
  return opened.mixedLineEnds ? lineBreak : lineEndText[opened.lineEnding];
}

/** A whole text as the editor holds it: its lines, whatever breaks them. */
export function linesOf(text: string): Text {
  return Text.of(text.split(lineBreak));
}

/**
 * The lines of a text given piece after piece. A piece may end inside a line (one longer than a
 * piece), so the last part of each piece waits for the next; the host never ends a piece between
 * the CR and the LF of a pair.
 */
export class LineCollector {
  readonly #lines: string[] = [];
  readonly #breaks: string | RegExp;
  #open = "";

  /** `breaks` splits the text into lines: every kind of line end unless the text holds one kind. */
  constructor(breaks: string | RegExp = lineBreak) {
    this.#breaks = breaks;
  }

  /** Takes the next piece of the text. */
  add(piece: string): void {
    const parts = piece.split(this.#breaks);
    parts[0] = this.#open + parts[0];
    this.#open = parts.pop()!;
    for (const line of parts) this.#lines.push(line);
  }

  /** The whole text as the editor holds it (LF-only lines), once the last piece was added. */
  finish(): Text {
    this.#lines.push(this.#open);
    this.#open = "";
    return Text.of(this.#lines);
  }
}

/**
 * Reads the text `open_document` holds under `opened.document`, one piece at a time and in order,
 * asking for the next piece before splitting the one just come, so the host and the page work side
 * by side. Between pieces the page's event loop runs (each answer is a task of its own). Resolves
 * with null once `dropped()` says the text is no longer wanted (the document was replaced, or
 * another file is being opened): no further piece is asked for. Rejects with a piece's error text.
 */
export async function readOpenedText(
  opened: Pick<OpenedDocument, "document" | "pieces" | "lineEnding" | "mixedLineEnds">,
  dropped: () => boolean,
): Promise<Text | null> {
  const piece = (index: number) => callCommand("read_opened_piece", { document: opened.document, index });
  const lines = new LineCollector(lineBreakOf(opened));
  let next = opened.pieces > 0 ? piece(0) : undefined;
  for (let index = 0; next; index++) {
    const current = await next;
    next = index + 1 < opened.pieces ? piece(index + 1) : undefined;
    if (dropped()) {
      // The piece asked for ahead is let go unread.
      next?.catch(() => undefined);
      return null;
    }
    lines.add(current);
  }
  return lines.finish();
}
