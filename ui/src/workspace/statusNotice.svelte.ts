// A one-off notice in the status bar, for something the user should hear of once without a box
// to dismiss (a settings file that could not be read and was kept aside). It goes after a while.

import type { MessageParams } from "../i18n/catalog";

/** How long a notice stays in the status bar, in milliseconds. */
export const noticeDurationMs = 15_000;

/** A catalog text and its parameters, translated when shown so a language switch follows. */
export interface Notice {
  key: string;
  params?: MessageParams;
}

/** The notice shown in the status bar, if any; a newer one takes the place of the one before. */
export class StatusNotice {
  current: Notice | null = $state(null);

  #timer: ReturnType<typeof setTimeout> | undefined;

  /** Shows `notice` for `noticeDurationMs`. */
  show(notice: Notice): void {
    clearTimeout(this.#timer);
    this.current = notice;
    this.#timer = setTimeout(() => {
      this.current = null;
    }, noticeDurationMs);
  }
}
