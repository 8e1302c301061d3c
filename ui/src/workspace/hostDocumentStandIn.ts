// A stand-in for the host's copy of the document in unit tests: it takes the document calls
// as the host does, applying each change set with CodeMirror's own code, so a test can see
// the text the host would save.
import { ChangeSet, Text } from "@codemirror/state";

import type { BridgeCall } from "../shell/testBridge";
import { linesOf } from "./openedText";

const resendAnswer = { resend: true };

/** The host's copy of the document, as the document calls leave it. */
export class HostDocumentStandIn {
  text = Text.empty;
  version = 0;
  path: string | null = null;
  encoding = "UTF-8";
  lineEnding = "LF";
  dirty = false;
  cursor = 0;
  /** How many of the next change batches are lost on the way. */
  losing = 0;
  /** How many of the next change batches fail with an error. */
  failing = 0;
  /** The most UTF-16 units a piece of a held text holds: few, so that texts cross in several pieces. */
  pieceLength = 4;
  #opened = new Map<number, string[]>();
  #opens = 0;

  /** Holds a file's text as `open_document` does; answers its number and how many pieces it is read in. */
  hold(text: string): { document: number; pieces: number } {
    this.#opened.clear();
    const pieces = piecesOf(text, this.pieceLength);
    this.#opened.set(++this.#opens, pieces);
    return { document: this.#opens, pieces: pieces.length };
  }

  /** The text at `version` (LF breaks), or null when the copy holds another version. */
  textOf(version: unknown): string | null {
    return version === this.version ? this.text.toString() : null;
  }

  /** A save of `version` was written with `args`' format. */
  saved(version: unknown, args: Record<string, unknown>): void {
    if (version !== this.version) return;
    this.#take(args, false);
  }

  /** Answers one document call; undefined for any other. */
  answer(call: BridgeCall): unknown {
    const args = call.args;
    switch (call.cmd) {
      case "read_opened_piece": {
        const pieces = this.#opened.get(args.document as number);
        const opened = `the opened file ${String(args.document)}`;
        if (!pieces) {
          throw new Error(
            `${opened} is no longer held: another file was read or the document replaced since`,
          );
        }
        const piece = pieces[args.index as number];
        if (piece === undefined) throw new Error(`${opened} has no piece ${String(args.index)}`);
        return piece;
      }
      case "adopt_document": {
        const pieces = this.#opened.get(args.document as number);
        if (pieces === undefined) return resendAnswer;
        this.#whole(args, pieces.join(""), false);
        return null;
      }
      case "replace_document":
        this.#whole(args, args.text as string, args.dirty as boolean);
        return null;
      case "change_document":
        return this.#change(args);
      case "describe_document":
        this.#take(args, args.dirty as boolean);
        return null;
      case "recover_document":
        return this.dirty
          ? {
              path: this.path,
              text: this.text.toString(),
              encoding: this.encoding,
              lineEnding: this.lineEnding,
              cursor: this.cursor,
              version: this.version,
            }
          : null;
      case "recover_saved_file":
        return !this.dirty && this.path !== null
          ? { path: this.path, encoding: this.encoding, cursor: this.cursor }
          : null;
      default:
        return undefined;
    }
  }

  #change(args: Record<string, unknown>): unknown {
    if (this.failing > 0) {
      this.failing--;
      throw new Error("the change set goes past the end of the text");
    }
    if (this.losing > 0) {
      this.losing--;
      return null;
    }
    if (args.base !== this.version) return resendAnswer;
    const changes = ChangeSet.fromJSON(args.changes);
    if (changes.length !== this.text.length) return resendAnswer;
    this.text = changes.apply(this.text);
    this.version = args.version as number;
    this.cursor = args.cursor as number;
    this.dirty = true;
    return null;
  }

  #whole(args: Record<string, unknown>, text: string, dirty: boolean): void {
    this.#opened.clear();
    this.text = linesOf(text);
    this.version = args.version as number;
    this.cursor = 0;
    this.#take(args, dirty);
  }

  #take(args: Record<string, unknown>, dirty: boolean): void {
    this.path = args.path as string | null;
    this.encoding = args.encoding as string;
    this.lineEnding = args.lineEnding as string;
    this.dirty = dirty;
  }
}

/**
 * `text` in pieces of about `length` units, as the host cuts it: never between the CR and the LF
 * of a pair, nor between the two halves of a surrogate pair (such a piece takes one unit more).
 */
function piecesOf(text: string, length: number): string[] {
  const pieces: string[] = [];
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + length, text.length);
    const last = text.charCodeAt(end - 1);
    if (end < text.length && ((last === 0x0d && text[end] === "\n") || (last >= 0xd800 && last <= 0xdbff)))
      end++;
    pieces.push(text.slice(start, end));
    start = end;
  }
  return pieces;
}
