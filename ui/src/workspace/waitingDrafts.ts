// The drafts earlier runs left beyond the one this window shows open one window after another once
// this window is shown. More than a handful would fill the screen and the memory at once: the window
// then lists them and asks; No leaves them on disk for a later start.

import { translate } from "../i18n/catalog";
import { callCommand } from "../shell/commands";
import { ask } from "../shell/dialogs";
import { displayName } from "./paths";

/**
 * Tells the host that the window is shown, which starts the next drafts opening, and asks the user
 * first when the host lists them. Every failure leaves the drafts where they are.
 */
export async function offerWaitingDrafts(language: string): Promise<void> {
  try {
    const waiting = await callCommand("take_waiting_drafts");
    if (waiting.length === 0) return;
    const untitled = translate(language, "editor.untitled");
    const names = waiting.map((draft) => displayName(draft.path, untitled)).join(", ");
    const question = translate(language, "draft.openWaiting", { count: waiting.length, names });
    if (await ask(question, { title: "korvane", kind: "info" })) await callCommand("open_waiting_drafts");
  } catch {
    // The drafts stay on disk and are offered again at the next start.
  }
}
