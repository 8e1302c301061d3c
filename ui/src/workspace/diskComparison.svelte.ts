// Compare: the file on disk beside the unsaved text, after another program changed it. The user
// takes chunks from the file into the text, then saves the result over the file, reloads the
// file, or goes back to editing with the result as unsaved text.

/** The two texts shown side by side. */
export interface Comparison {
  /** The file as it is on disk, read in the document's encoding. */
  disk: string;
  /** The unsaved text when the comparison opened. */
  mine: string;
}

/** The document as the comparison needs it, and what it can do to it. */
export interface ComparisonTarget {
  /** Reads the document's file as it is now; rejects with the error text. */
  readDisk(): Promise<string>;
  /** The editor's whole text. */
  mine(): string;
  /** The result becomes the document's text, unsaved. */
  takeText(text: string): void;
  /** Writes the document over the file, whatever is there now. */
  overwrite(): Promise<void>;
  /** Reads the file again in place of the text. */
  reload(): Promise<void>;
  /** Says that the file could not be read. */
  readFailed(error: string): void;
}

/** Whether the comparison shows, and the ways out of it. */
export class DiskComparison {
  /** The texts shown, or null while no comparison is open. */
  shown: Comparison | null = $state.raw(null);
  readonly #target: ComparisonTarget;

  constructor(target: ComparisonTarget) {
    this.#target = target;
  }

  /** Reads the file and shows it beside the text; a file that cannot be read is said and nothing opens. */
  async open(): Promise<void> {
    let disk: string;
    try {
      disk = await this.#target.readDisk();
    } catch (error) {
      this.#target.readFailed(String(error));
      return;
    }
    this.shown = { disk, mine: this.#target.mine() };
  }

  /** Save: `result` (the text with the chunks taken) is written over the file. */
  async save(result: string): Promise<void> {
    this.#keep(result);
    await this.#target.overwrite();
  }

  /** Reload: the file as it is now replaces the text; the result is let go. */
  async reload(): Promise<void> {
    this.shown = null;
    await this.#target.reload();
  }

  /** Back to editing: `result` stays as the unsaved text. */
  close(result: string): void {
    this.#keep(result);
  }

  #keep(result: string): void {
    const shown = this.shown;
    this.shown = null;
    if (shown && result !== shown.mine) this.#target.takeText(result);
  }
}
