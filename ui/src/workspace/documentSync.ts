// Keeps the host's copy of the open document current. The host holds the text so that a save
// need not carry it and a crash of the page's web process cannot take it: each change the
// editor makes goes over as a change set of its own size, numbered so that the host notices a
// batch it never got; then, and only then, the page sends its whole text once. A change that
// brings much text (a big paste) goes in pieces after the editor's update, so that neither
// side stops answering while it crosses.
import type { ChangeSet } from "@codemirror/state";

import { changeSteps, insertedLength, type ChangeStep } from "./changeSteps";

import {
  callCommand,
  resend,
  type DocumentState,
  type EncodingName,
  type LineEnding,
  type ChangedOnDisk,
  type UnencodableCharacter,
} from "../shell/commands";

/**
 * The most UTF-16 units of inserted text one change call carries: as much as a piece of an
 * opened file holds, so that making its strings on either side takes a few milliseconds.
 */
export const changePieceLength = 1_000_000;

/** What a save is asked to write: where, and how. */
export interface SaveTarget {
  path: string;
  encoding: EncodingName;
  lineEnding: LineEnding;
  /** Write even over a file another program changed since it was read or written. */
  overwrite?: boolean;
}

/** The page's side of the host's copy of the document. */
export class DocumentSync {
  readonly #readText: () => string;
  readonly #readState: () => DocumentState;
  /** The number of the text as the page last sent it; each batch makes the next one. */
  #version = 0;
  /** The version of the last call that set the host's text whole: answers to batches before it are stale. */
  #wholeAt = 0;
  /** The state last told to the host; none before the first look, which only takes it in. */
  #told: string | undefined;
  /** Changes still to go, in order, each in one or more steps; a whole text sent makes them moot. */
  #queue: Iterator<ChangeStep>[] = [];
  /** Whether a step is on its way or about to go. */
  #sending = false;
  /** Who waits for the queue to be sent. */
  #waiting: (() => void)[] = [];

  /** `readText` gives the editor's whole text, `readState` the document's state, both at the moment asked. */
  constructor(readText: () => string, readState: () => DocumentState) {
    this.#readText = readText;
    this.#readState = readState;
  }

  /**
   * One update of the editor: its changes go at once, so that nothing typed is held back in the
   * page. `cursor` is the selection head after them.
   */
  changed(changes: ChangeSet, cursor: number): void {
    const big = insertedLength(changes) > changePieceLength;
    if (!big && this.#queue.length === 0) {
      void this.#send({ changes: changes.toJSON() as unknown[], cursor });
      return;
    }
    // Changes made after a big one wait for its pieces, since each goes on from the one before.
    this.#queue.push(
      big
        ? changeSteps(changes, cursor, changePieceLength)
        : [{ changes: changes.toJSON() as unknown[], cursor }].values(),
    );
    if (this.#sending) return;
    this.#sending = true;
    // Out of the editor's update: the page shows the change before any of it crosses.
    setTimeout(() => this.#sendQueued(), 0);
  }

  /**
   * The file `open_document` numbered `opened` is now the editor's text: the host makes its
   * held copy the document, so the text does not cross again; if the host no longer holds it,
   * the page sends it.
   */
  adopt(opened: number): void {
    const version = this.#setWhole();
    // The host takes a file's text as saved: a page that counts it unsaved says so next.
    this.#told = JSON.stringify({ ...this.#readState(), dirty: false });
    callCommand("adopt_document", { document: opened, version, ...this.#format() }).then(
      (outcome) => (outcome === resend ? this.#mend(version) : undefined),
      () => this.#mend(version),
    );
  }

  /** `text` is now the editor's whole text (New, a name for a file that is not there yet). */
  replace(text: string): void {
    this.#sendWhole(text).catch(() => undefined);
  }

  /**
   * The host started with `text` as its copy at version 0 (a draft shown again at start): the
   * page takes it up from there and nothing crosses. Should the page have sent anything before,
   * the host's copy is no longer that text, and it goes whole.
   */
  startFrom(text: string): void {
    if (this.#version === 0) this.resume(0);
    else this.replace(text);
  }

  /** The page was loaded again and took back the host's copy, which is at `version`. */
  resume(version: number): void {
    this.#queue = [];
    this.#version = version;
    this.#wholeAt = version;
    this.#told = JSON.stringify(this.#readState());
  }

  /**
   * Tells the host the document's path, encoding, line end and dirty flag when they changed. The
   * first call only takes them in: the page starts with the document the host starts with, and
   * a page loaded again must not overwrite the host's copy before it took it back.
   */
  describe(): void {
    const state = this.#readState();
    const told = JSON.stringify(state);
    const first = this.#told === undefined;
    if (told === this.#told) return;
    this.#told = told;
    if (!first) callCommand("describe_document", state).catch(() => undefined);
  }

  /** The user let the unsaved changes go (the window closes): the host's copy counts as saved, so no draft keeps it. */
  discard(): void {
    const state = { ...this.#readState(), dirty: false };
    this.#told = JSON.stringify(state);
    callCommand("describe_document", state).catch(() => undefined);
  }

  /**
   * Saves the host's copy as the page holds it now. The host runs calls in order, so every batch
   * sent before is in it; should the host hold another version, the whole text goes once and the
   * save is asked again. Answers as `save_document` does.
   */
  async save(target: SaveTarget): Promise<UnencodableCharacter | ChangedOnDisk | null> {
    // Changes still to go are sent first; without them the version is the one of this moment.
    if (this.#sending) await this.#sent();
    let outcome = await callCommand("save_document", { ...target, version: this.#version });
    if (outcome === resend) {
      await this.#sendWhole(this.#readText());
      outcome = await callCommand("save_document", { ...target, version: this.#version });
    }
    if (outcome === resend) throw new Error("the program did not take the document's text");
    return outcome;
  }

  /** Sends one step of the changes as the version after the current one. */
  #send({ changes, cursor }: ChangeStep): Promise<void> {
    const base = this.#version;
    const version = ++this.#version;
    return callCommand("change_document", { base, version, changes, cursor }).then(
      (outcome) => (outcome === resend ? this.#mend(version) : undefined),
      () => this.#mend(version),
    );
  }

  /** Sends the next queued step, and the rest after its answer, each answer being a task of its own. */
  #sendQueued(): void {
    while (this.#queue.length > 0) {
      const step = this.#queue[0]!.next();
      if (step.done) {
        this.#queue.shift();
        continue;
      }
      void this.#send(step.value).then(() => this.#sendQueued());
      return;
    }
    this.#sending = false;
    for (const resume of this.#waiting.splice(0)) resume();
  }

  /** Resolves once every queued change was sent, so that a call made then follows all of them. */
  #sent(): Promise<void> {
    return this.#sending ? new Promise((resolve) => this.#waiting.push(resolve)) : Promise.resolve();
  }

  /**
   * What was sent as `version` did not reach the host's copy (a batch, or a file to adopt): the
   * whole text goes, once for all such calls, unless a later call set the whole text already.
   */
  #mend(version: number): void {
    if (version < this.#wholeAt) return;
    this.#sendWhole(this.#readText()).catch(() => undefined);
  }

  #sendWhole(text: string): Promise<void> {
    const version = this.#setWhole();
    return callCommand("replace_document", { version, text, ...this.#readState() });
  }

  /** A new version that sets the host's text whole, whatever it held. */
  #setWhole(): number {
    this.#queue = [];
    const version = ++this.#version;
    this.#wholeAt = version;
    this.#told = JSON.stringify(this.#readState());
    return version;
  }

  #format(): Omit<DocumentState, "dirty"> {
    const { path, encoding, lineEnding } = this.#readState();
    return { path, encoding, lineEnding };
  }
}
