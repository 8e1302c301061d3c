// Files changed by other programs: what the page does when the host says the open
// document's file changed or went away, and the question asked before writing over a
// change. Never a silent overwrite, never a silent reload over edits.

import { listen, type Unsubscribe } from "../shell/events";

/** The event the host sends when the watched file no longer is what was read or written. */
export const diskChangeEvent = "document-changed-on-disk";

/**
 * What happened to the file at `path`: another content, nothing there any more, or the file last
 * read or written there again (moved away and back).
 */
export interface DiskChange {
  path: string;
  kind: "changed" | "deleted" | "restored";
}

/** What the user chose for a file changed under unsaved edits. */
export type DiskChoice = "overwrite" | "reload" | "cancel";

/** The document as the reaction needs it, and what it can do to it. */
export interface DiskChangeTarget {
  /** The document's file, or null while untitled. */
  path(): string | null;
  isDirty(): boolean;
  /** Reads the file again in place of the text. */
  reload(): Promise<void>;
  /** Writes the document over the file, whatever is there now. */
  overwrite(): Promise<void>;
  /** The file is gone: the text stays, as unsaved changes. */
  markDeleted(): void;
  /** The file is back as it was: what its removal alone changed is undone. */
  markRestored(): void;
  /** Asks a Yes/No question; true on Yes. */
  ask(question: string): Promise<boolean>;
  /** A text of the catalog. */
  text(key: string): string;
}

/** The event's payload, or null when it is not one. */
export function readDiskChange(payload: unknown): DiskChange | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { path, kind } = payload as Record<string, unknown>;
  if (typeof path !== "string" || (kind !== "changed" && kind !== "deleted" && kind !== "restored"))
    return null;
  return { path, kind };
}

/**
 * The question for a file changed under unsaved edits, as two Yes/No boxes: overwrite it with
 * this version; if not, take the file's text and lose the edits; if not, keep both.
 */
export async function askAboutChange(target: Pick<DiskChangeTarget, "ask" | "text">): Promise<DiskChoice> {
  if (await target.ask(target.text("disk.askOverwrite"))) return "overwrite";
  if (await target.ask(target.text("disk.askReload"))) return "reload";
  return "cancel";
}

/** Carries out what the user chose. */
export async function followChoice(choice: DiskChoice, target: DiskChangeTarget): Promise<void> {
  if (choice === "overwrite") await target.overwrite();
  else if (choice === "reload") await target.reload();
}

/**
 * Reacts to one change of the document's file: a clean document is read again; under unsaved
 * edits the user is asked; a file gone leaves the text as unsaved changes. A change of another
 * path (a document replaced meanwhile) is ignored, and so is one that comes while a question
 * about an earlier one is open.
 */
export class DiskChangeReaction {
  readonly #target: DiskChangeTarget;
  #asking = false;

  constructor(target: DiskChangeTarget) {
    this.#target = target;
  }

  async handle(change: DiskChange): Promise<void> {
    if (change.path !== this.#target.path() || this.#asking) return;
    if (change.kind === "deleted") return this.#target.markDeleted();
    if (change.kind === "restored") return this.#target.markRestored();
    if (!this.#target.isDirty()) return this.#target.reload();
    await this.settle();
  }

  /** Asks about a change under unsaved edits (also when a save found it) and follows the answer. */
  async settle(): Promise<void> {
    if (this.#asking) return;
    this.#asking = true;
    try {
      await followChoice(await askAboutChange(this.#target), this.#target);
    } finally {
      this.#asking = false;
    }
  }

  /** Subscribes to the host's event; answers the unsubscribe. */
  subscribe(): Promise<Unsubscribe> {
    return listen<unknown>(diskChangeEvent, async (payload) => {
      const change = readDiskChange(payload);
      if (change) await this.handle(change);
    });
  }
}
