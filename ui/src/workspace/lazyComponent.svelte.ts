// A component whose code is not in the page's start-up script: it loads when first wanted.

/**
 * A component loaded on first use: `current` is undefined until its code has come, then stays,
 * so every later showing draws at once, in the same frame as what asked for it.
 */
export class LazyComponent<C> {
  current: C | undefined = $state();
  readonly #import: () => Promise<{ default: C }>;
  #loading: Promise<C> | undefined;

  /** `load` is the dynamic import of the component's module. */
  constructor(load: () => Promise<{ default: C }>) {
    this.#import = load;
  }

  /** Starts loading the code, once; resolves with the component. */
  load(): Promise<C> {
    this.#loading ??= this.#import().then((module) => (this.current = module.default));
    return this.#loading;
  }
}
