import { en, type MessageTable } from "./en";
import { ja } from "./ja";

/** An interface language code. */
export type Language = "en" | "ja";

/** Named values for the `{name}` placeholders of a text; null counts as absent. */
export type MessageParams = Readonly<Record<string, string | number | boolean | null | undefined>>;

/** The interface languages in the order the language buttons show them. */
export const languages: readonly { readonly code: Language; readonly label: string }[] = [
  { code: "en", label: "EN" },
  { code: "ja", label: "JA" },
];

const tables: Readonly<Record<Language, MessageTable>> = { en, ja };

const placeholder = /\{(\w+)\}/g;

/** Whether a value is one of the interface language codes. */
export function isLanguage(value: unknown): value is Language {
  return value === "en" || value === "ja";
}

/**
 * The text under a dotted key in a language's table, with placeholders filled from `params`.
 * A missing key, a key that names a section, or a language without a table gives the key back,
 * so a missing text shows up as its key; a placeholder without a parameter stays as written.
 */
export function translate(lang: string, key: string, params?: MessageParams): string {
  let node: string | MessageTable | undefined = Object.hasOwn(tables, lang)
    ? tables[lang as Language]
    : undefined;
  for (const part of key.split(".")) {
    node = typeof node === "object" && Object.hasOwn(node, part) ? node[part] : undefined;
  }
  if (typeof node !== "string") return key;
  return params ? fillPlaceholders(node, params) : node;
}

/**
 * Replace every `{name}` in a text by its parameter as text; a placeholder whose parameter is
 * absent or null stays as written, braces included.
 */
export function fillPlaceholders(text: string, params: MessageParams): string {
  return text.replace(placeholder, (whole, name: string) => {
    const value = Object.hasOwn(params, name) ? params[name] : undefined;
    return value === undefined || value === null ? whole : String(value);
  });
}

/** The initial interface language: Japanese when the system's language tag starts with "ja", else English. */
export function detectLocale(): Language {
  const tag: string | undefined = globalThis.navigator?.language;
  return tag?.toLowerCase().startsWith("ja") ? "ja" : "en";
}
