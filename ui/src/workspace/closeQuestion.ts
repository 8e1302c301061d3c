// Closing a window that holds unsaved changes: the question names its three actions, Save,
// Don't Save and Cancel, and the window goes only when the changes are on disk or let go.

import type { ChoiceButton, ChooseOptions } from "../shell/dialogs";

/** What the user chose for unsaved changes at close. */
export type CloseChoice = "save" | "discard" | "cancel";

/** The document as the close question needs it, and what it can do to it. */
export interface CloseTarget {
  isDirty(): boolean;
  /** The document's name as the question shows it. */
  name(): string;
  /** Saves as Save does (through Save As while untitled); answers whether the text was written. */
  save(): Promise<boolean>;
  /** The changes are let go: nothing of them is kept for the next start. */
  discard(): void;
  /** Asks a question with named buttons; answers the choice of the one pressed. */
  choose(
    question: string,
    buttons: ChoiceButton<CloseChoice>[],
    options: ChooseOptions<CloseChoice>,
  ): Promise<CloseChoice>;
  /** A text of the catalog. */
  text(key: string, params?: Record<string, string>): string;
}

/**
 * The question asked before a window with unsaved changes goes, one at a time: a second close
 * asked for while it is open only keeps the window.
 */
export class CloseQuestion {
  readonly #target: CloseTarget;
  #open = false;

  constructor(target: CloseTarget) {
    this.#target = target;
  }

  /**
   * Whether the window may go: at once when clean; otherwise after Save wrote the text (a save that
   * failed or was cancelled, or edits typed while it ran, keep the window) or Don't Save let it go.
   */
  async mayClose(): Promise<boolean> {
    const target = this.#target;
    if (!target.isDirty()) return true;
    if (this.#open) return false;
    this.#open = true;
    try {
      const choice = await target.choose(
        target.text("dialog.unsavedClose", { name: target.name() }),
        [
          { choice: "discard", label: target.text("dialog.dontSave") },
          { choice: "cancel", label: target.text("dialog.cancel") },
          { choice: "save", label: target.text("dialog.save") },
        ],
        { kind: "warning", cancel: "cancel", preferred: "save" },
      );
      if (choice === "discard") {
        target.discard();
        return true;
      }
      return choice === "save" && (await target.save()) && !target.isDirty();
    } finally {
      this.#open = false;
    }
  }
}
