// The custom theme file: one JSON object holding the format version and a theme record, written
// pretty-printed, and read back only when it holds a complete, well-formed theme.

import { colorKeys, type ThemeRecord } from "./themes";

/** The one format version there is. */
export const themeFileVersion = 1;

/** A colour as a theme holds it: "#rrggbb" or "#rrggbbaa", hex digits of either case. */
export const colorPattern = /^#[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$/;

/** Whether a value is a colour text a theme may hold. */
export function isColorText(value: unknown): value is string {
  return typeof value === "string" && colorPattern.test(value);
}

/**
 * The file text for a theme: `version` then `theme`, the theme's `id`, `name` and `colors` (the
 * sixteen keys in their fixed order, then any others it carried) first and its other members
 * after, as carried. Two spaces per level, one member per line, non-ASCII written as itself and
 * no newline after the closing brace.
 */
export function themeFileText(theme: ThemeRecord): string {
  const { id, name, colors, ...others } = theme;
  const ordered: Record<string, unknown> = {};
  for (const { key } of colorKeys) ordered[key] = colors[key];
  const file = {
    version: themeFileVersion,
    theme: { id, name, colors: { ...ordered, ...colors }, ...others },
  };
  return JSON.stringify(file, null, 2);
}

/** What a theme file's text gave. */
export type ThemeFileReading =
  | { readonly kind: "theme"; readonly theme: ThemeRecord }
  /** Well-formed JSON, but not a theme this program can show. */
  | { readonly kind: "invalid" }
  /** Not JSON at all: the reader's description of the fault. */
  | { readonly kind: "unparsable"; readonly error: string };

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Reads a theme file's text (one leading byte-order mark skipped, as the native side does). The
 * theme is taken only when `version` is the number 1 and `theme` holds a text `id` and `name` and
 * all sixteen colours as "#rrggbb" or "#rrggbbaa": its colours become style values of the whole
 * page, so nothing else may pass (an `url(…)` would make the page fetch an address). Members it
 * does not know are kept as they are.
 */
export function readThemeFile(text: string): ThemeFileReading {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text.startsWith("\uFEFF") ? text.slice(1) : text);
  } catch (error) {
    return { kind: "unparsable", error: error instanceof Error ? error.message : String(error) };
  }
  if (!isObject(parsed) || parsed.version !== themeFileVersion || !Object.hasOwn(parsed, "theme")) {
    return { kind: "invalid" };
  }
  const theme = parsed.theme;
  if (!isObject(theme) || typeof theme.id !== "string" || typeof theme.name !== "string") {
    return { kind: "invalid" };
  }
  const colors = theme.colors;
  if (
    !isObject(colors) ||
    !colorKeys.every(({ key }) => Object.hasOwn(colors, key) && isColorText(colors[key]))
  ) {
    return { kind: "invalid" };
  }
  return { kind: "theme", theme: theme as unknown as ThemeRecord };
}
