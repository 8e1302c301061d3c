// A save that rewrote a file in place and never finished (its process was killed) leaves the file
// perhaps cut short, and its earlier content in a copy that the host names when the file is opened.
// The page offers that copy back; the user's word decides which text the file keeps.

import type { Text } from "@codemirror/state";

import { translate } from "../i18n/catalog";
import { callCommand, type LeftoverBackup, type OpenedDocument } from "../shell/commands";
import { ask, message } from "../shell/dialogs";
import { readOpenedText } from "./openedText";

/** The copy read as a document: its format, and its text as the editor holds it. */
export type RestoredCopy = Pick<OpenedDocument, "encoding" | "lineEnding" | "mixedLineEnds" | "document"> & {
  text: Text;
};

/** When a copy was written, as a date and time of the interface language, in the system's time zone. */
export function backupTime(modified: number, language: string): string {
  return new Intl.DateTimeFormat(language, { dateStyle: "medium", timeStyle: "short" }).format(modified);
}

/**
 * Asks whether to take back the earlier content that an unfinished save left. Answers the copy read
 * as a document (in pieces, as an opened file is read) when the user says Yes; null on No, when the question could not be shown, or when
 * the copy could not be read (that is shown). The copy stays on the disk either way: the next
 * finished save of the file removes it, once the user has chosen what the file holds.
 */
export async function offerLeftoverBackup(
  backup: LeftoverBackup,
  language: string,
): Promise<RestoredCopy | null> {
  const question = translate(language, "backup.restoreQuestion", {
    time: backupTime(backup.modified, language),
  });
  try {
    if (!(await ask(question, { title: "korvane", kind: "warning" }))) return null;
  } catch {
    return null;
  }
  try {
    const held = await callCommand("open_document", { path: backup.path });
    const text = await readOpenedText(held, () => false);
    const { encoding, lineEnding, mixedLineEnds, document } = held;
    return text && { encoding, lineEnding, mixedLineEnds, document, text };
  } catch (error) {
    message(translate(language, "dialog.openError", { error: String(error) }));
    return null;
  }
}
