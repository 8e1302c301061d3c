// Work the user waits for (reading a big file into the editor, writing one) is shown as under
// way, but only once it has lasted a moment, so quick work on small files never flickers.

/** What the page is busy with, as the status bar names it. */
export type ProgressKind = "opening" | "saving";

/** How work ended, when a screen reader should hear it. */
export type ProgressOutcome = "saved" | "saveFailed";

/** What the status bar's live region says: work begun, or how it ended. */
export type Announcement = ProgressKind | ProgressOutcome;

/** How long work runs unseen before it is shown, in milliseconds. */
export const progressDelayMs = 250;

/** The long work under way, shown after a delay; the latest begun wins while several overlap. */
export class DelayedProgress {
  /** The work shown as under way, or null when nothing is shown. */
  current: ProgressKind | null = $state(null);
  /**
   * What a screen reader hears, at once and not after the delay: "Opening…" or "Saving…" when
   * work begins, then how it ended, or nothing once an open is done.
   */
  announcement: Announcement | null = $state(null);

  readonly #delayMs: number;
  #shown: { kind: ProgressKind }[] = [];

  constructor(delayMs = progressDelayMs) {
    this.#delayMs = delayMs;
  }

  /** Starts work of `kind`; answers the function that ends it (calling it again does nothing). */
  begin(kind: ProgressKind): () => void {
    const work = { kind };
    this.announcement = kind;
    const timer = setTimeout(() => {
      this.#shown.push(work);
      this.#update();
    }, this.#delayMs);
    return () => {
      clearTimeout(timer);
      this.#shown = this.#shown.filter((shown) => shown !== work);
      this.#update();
      if (this.announcement === kind) this.announcement = null;
    };
  }

  /** Says how work ended, in place of what was said when it began. */
  announce(outcome: ProgressOutcome): void {
    this.announcement = outcome;
  }

  #update(): void {
    this.current = this.#shown.at(-1)?.kind ?? null;
  }
}
