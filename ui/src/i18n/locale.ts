import { derived, get, writable, type Readable } from "svelte/store";

import { detectLocale, translate, type Language, type MessageParams } from "./catalog";

/** A lookup bound to one interface language. */
export type Translator = (key: string, params?: MessageParams) => string;

const current = writable<Language>(detectLocale());

/**
 * The current interface language. Subscribers are told synchronously of every change;
 * it changes only through `setLocale`.
 */
export const locale: Readable<Language> = { subscribe: current.subscribe };

/** The lookup in the current language; replaced whenever `locale` changes so every text is produced again. */
export const t: Readable<Translator> = derived(
  locale,
  (lang): Translator =>
    (key, params) =>
      translate(lang, key, params),
);

/** The current interface language, read once without subscribing. */
export function currentLocale(): Language {
  return get(locale);
}

/**
 * Switch the interface language, then run `afterSwitch` (the workspace saves its settings there).
 * The switch stays in effect whatever the hook does.
 */
export function setLocale(code: Language, afterSwitch?: () => void): void {
  current.set(code);
  afterSwitch?.();
}
