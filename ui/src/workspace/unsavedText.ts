// The text of a document with unsaved changes, kept by the native host outside the page's web
// process. When that process dies (a crash, the system ending it for memory) the text would go
// with it; the page loaded again in its place takes it back from the host.
import { callCommand, type KeptDocument, type UnsavedDocument } from "../shell/commands";

/**
 * Longer texts (in UTF-16 code units) are not kept: each send moves the whole text into the host,
 * about 40 ms per MB of work in the page, and a pause in typing should never cost more than that.
 */
export const keptTextLimit = 2 * 1024 * 1024;

/** How long typing pauses before the text is sent. */
export const keepDelayMs = 1000;

/** Sends the unsaved text to the host once typing pauses, and takes it back after a reload. */
export class UnsavedTextKeeper {
  readonly #read: () => UnsavedDocument | null;
  #timer: ReturnType<typeof setTimeout> | undefined;
  #kept = false;

  /** `read` gives the document to keep when typing pauses, or null when there is none to keep. */
  constructor(read: () => UnsavedDocument | null) {
    this.#read = read;
  }

  /** An edit: the text is sent once typing has paused for `keepDelayMs`. */
  edited(): void {
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.#keep(), keepDelayMs);
  }

  #keep(): void {
    const document = this.#read();
    if (!document) return this.forget();
    callCommand("keep_unsaved_text", document).catch(() => undefined);
    this.#kept = true;
  }

  /** The document was saved or replaced: nothing of it needs keeping any more. */
  forget(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
    if (!this.#kept) return;
    this.#kept = false;
    callCommand("forget_unsaved_text").catch(() => undefined);
  }

  /** The document the host kept before the page was loaded again, or null. It stays kept until forgotten. */
  async recover(): Promise<KeptDocument | null> {
    let kept: KeptDocument | null;
    try {
      kept = await callCommand("recover_unsaved_text");
    } catch {
      return null;
    }
    if (!kept) return null;
    this.#kept = true;
    return kept;
  }

  /** The host holds the document's text already (a draft it restored): a save forgets it too. */
  adopt(): void {
    this.#kept = true;
  }

  /** The page goes away: no send is pending any more. */
  stop(): void {
    clearTimeout(this.#timer);
  }
}
