// Work the user waits for (reading a big file into the editor, writing one) is shown as under
// way, but only once it has lasted a moment, so quick work on small files never flickers.

/** What the page is busy with, as the status bar names it. */
export type ProgressKind = "opening" | "saving";

/** How long work runs unseen before it is shown, in milliseconds. */
export const progressDelayMs = 250;

/** The long work under way, shown after a delay; the latest begun wins while several overlap. */
export class DelayedProgress {
  /** The work shown as under way, or null when nothing is shown. */
  current: ProgressKind | null = $state(null);

  readonly #delayMs: number;
  #shown: { kind: ProgressKind }[] = [];

  constructor(delayMs = progressDelayMs) {
    this.#delayMs = delayMs;
  }

  /** Starts work of `kind`; answers the function that ends it (calling it again does nothing). */
  begin(kind: ProgressKind): () => void {
    const work = { kind };
    const timer = setTimeout(() => {
      this.#shown.push(work);
      this.#update();
    }, this.#delayMs);
    return () => {
      clearTimeout(timer);
      this.#shown = this.#shown.filter((shown) => shown !== work);
      this.#update();
    };
  }

  #update(): void {
    this.current = this.#shown.at(-1)?.kind ?? null;
  }
}
