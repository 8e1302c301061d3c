// Files changed by other programs: what the page does when the host says the open document's
// file changed or went away, and the question asked before writing over a change. Never a
// silent overwrite, never a silent reload over edits, and never a series of questions: under
// unsaved edits a bar inside the window offers Reload, Keep my version and Compare, and a burst
// of outside rewrites leaves that one bar, which acts on the file as it is when pressed.

import type { ChoiceButton, ChooseOptions } from "../shell/dialogs";
import { listen, type Unsubscribe } from "../shell/events";

/** The event the host sends when the watched file no longer is what was read or written. */
export const diskChangeEvent = "document-changed-on-disk";

/**
 * How long a clean document waits after the last change told before it reads the file again.
 * A program that rewrites a file in steps (truncate, then write) is told as two changes; the
 * reload waits until the file has been left alone this long, so it does not show the middle.
 */
export const reloadSettleMs = 300;

/**
 * What happened to the file at `path`: another content, nothing there any more, or the file last
 * read or written there again (moved away and back).
 */
export interface DiskChange {
  path: string;
  kind: "changed" | "deleted" | "restored";
}

/** What the user chose when a save found the file changed by another program. */
export type SaveOverChangeChoice = "overwrite" | "compare" | "cancel";

/** The document as the reaction needs it, and what it can do to it. */
export interface DiskChangeTarget {
  /** The document's file, or null while untitled. */
  path(): string | null;
  isDirty(): boolean;
  /** Reads the file again in place of the text. */
  reload(): Promise<void>;
  /** Writes the document over the file, whatever is there now. */
  overwrite(): Promise<void>;
  /** Shows the file on disk beside the unsaved text. */
  compare(): Promise<void>;
  /** The file is gone: the text stays, as unsaved changes. */
  markDeleted(): void;
  /** Shows or hides the bar that says the file changed under unsaved edits. */
  showBar(shown: boolean): void;
  /** Asks a question with named buttons; answers the choice of the one pressed. */
  choose(
    question: string,
    buttons: ChoiceButton<SaveOverChangeChoice>[],
    options: ChooseOptions<SaveOverChangeChoice>,
  ): Promise<SaveOverChangeChoice>;
  /** The file is back as it was: what its removal alone changed is undone. */
  markRestored(): void;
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
 * Reacts to changes of the document's file: a clean document is read again once the file has
 * settled (and again after each later change, so it ends on the file's last state); under
 * unsaved edits the bar shows; a file gone leaves the text as unsaved changes. A change of
 * another path (a document replaced meanwhile) is ignored.
 */
export class DiskChangeReaction {
  readonly #target: DiskChangeTarget;
  #reloadTimer: ReturnType<typeof setTimeout> | undefined;
  #asking = false;

  constructor(target: DiskChangeTarget) {
    this.#target = target;
  }

  handle(change: DiskChange): void {
    if (change.path !== this.#target.path()) return;
    this.#cancelReload();
    if (change.kind === "deleted") {
      this.#target.showBar(false);
      return this.#target.markDeleted();
    }
    if (change.kind === "restored") {
      this.#target.showBar(false);
      return this.#target.markRestored();
    }
    if (this.#target.isDirty()) return this.#target.showBar(true);
    this.#reloadTimer = setTimeout(() => {
      this.#reloadTimer = undefined;
      if (change.path !== this.#target.path()) return;
      // Edits typed while the file settled are never replaced without the user's word.
      if (this.#target.isDirty()) this.#target.showBar(true);
      else void this.#target.reload();
    }, reloadSettleMs);
  }

  /** The bar's Reload: the file as it is now replaces the text. */
  async reload(): Promise<void> {
    this.#target.showBar(false);
    await this.#target.reload();
  }

  /** The bar's Keep my version: the bar goes; a later save still asks before writing over the change. */
  keep(): void {
    this.#target.showBar(false);
  }

  /** The bar's Compare: the two side by side; the bar stays until the user settles it. */
  async compare(): Promise<void> {
    await this.#target.compare();
  }

  /**
   * A save found the file changed: asks Overwrite, Compare or Cancel, once at a time, and follows
   * the answer. Cancel writes nothing and keeps the unsaved text.
   */
  async askAtSave(): Promise<void> {
    if (this.#asking) return;
    this.#asking = true;
    const target = this.#target;
    try {
      const choice = await target.choose(
        target.text("disk.askOverwrite"),
        [
          { choice: "overwrite", label: target.text("dialog.overwrite") },
          { choice: "compare", label: target.text("dialog.compare") },
          { choice: "cancel", label: target.text("dialog.cancel") },
        ],
        { kind: "warning", cancel: "cancel" },
      );
      if (choice === "overwrite") await target.overwrite();
      else if (choice === "compare") await target.compare();
    } finally {
      this.#asking = false;
    }
  }

  /** Subscribes to the host's event; answers the unsubscribe. */
  subscribe(): Promise<Unsubscribe> {
    return listen<unknown>(diskChangeEvent, (payload) => {
      const change = readDiskChange(payload);
      if (change) this.handle(change);
    });
  }

  #cancelReload(): void {
    clearTimeout(this.#reloadTimer);
    this.#reloadTimer = undefined;
  }
}
