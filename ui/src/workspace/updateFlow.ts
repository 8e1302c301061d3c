// The update offer, once per run: a check a few seconds after start, the Yes/No question, then
// download, verification and installation through the updater service, and the restart. The
// restart never goes over unsaved work without the user's Yes. Every failure ends the offer
// without a word, and the editor stays usable throughout.

import type { MessageParams } from "../i18n/catalog";
import { ask } from "../shell/dialogs";
import { relaunch } from "../shell/process";
import { check, downloadAndInstall } from "../shell/updater";

/** How long after the settings were answered the one check runs. */
export const updateCheckDelayMs = 3000;

/** What the offer needs from the workspace. */
export interface UpdateFlowHost {
  /** A catalog text in the current interface language. */
  text(key: string, params?: MessageParams): string;
  /**
   * Whether the program may restart now: yes at once for a clean document, otherwise the user's
   * answer to the unsaved-changes question. Asked only once the new version is in place.
   */
  confirmRestart(): Promise<boolean>;
}

/**
 * Runs the offer to its end: nothing without a newer version, nothing more after No. On Yes the
 * new version is installed; the program restarts into it unless the user keeps the window for
 * unsaved work, in which case the new version runs at the next start.
 */
export async function runUpdateFlow(host: UpdateFlowHost): Promise<void> {
  try {
    const update = await check();
    if (update?.available !== true) return;
    const version = typeof update.version === "string" ? update.version : "";
    const accepted = await ask(host.text("update.available", { version }), {
      title: host.text("update.title"),
      kind: "info",
    });
    if (!accepted) return;
    await downloadAndInstall(update);
    if (await host.confirmRestart()) await relaunch();
  } catch {
    // No network, no answer, a rejected signature, a failed install or restart: the program goes
    // on as it was, and the offer is not repeated in this run.
  }
}

/** Runs the offer once, `updateCheckDelayMs` from now; answers a function that cancels it if it has not started. */
export function scheduleUpdateFlow(host: UpdateFlowHost): () => void {
  const timer = setTimeout(() => void runUpdateFlow(host), updateCheckDelayMs);
  return () => clearTimeout(timer);
}
