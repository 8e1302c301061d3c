// The theme editor's rules for its working theme: every change makes a changed copy, never an
// edit in place, so the record the window shows is never altered behind its back.

import { alphaDigits, translucentColorKeys } from "./applyTheme";
import { colorPattern } from "./themeFile";
import { themeFileSuffix } from "./themeFileName";
import { builtInTheme, defaultTheme, type ColorKey, type ThemeRecord } from "./themes";

/** The theme editor's window effect: "acrylic" is the Frost button. */
export type WindowEffect = "none" | "acrylic";

/** The background opacity Frost starts with when the opacity stood at 100. */
export const frostOpacity = 80;

/** A copy of a theme that shares nothing with it (a theme is JSON data, also when held as reactive state). */
export function copyTheme(theme: ThemeRecord): ThemeRecord {
  return JSON.parse(JSON.stringify(theme)) as ThemeRecord;
}

/** A copy of `theme` with one colour replaced. */
export function withColor(theme: ThemeRecord, key: ColorKey, color: string): ThemeRecord {
  const copy = copyTheme(theme);
  copy.colors[key] = color;
  return copy;
}

/**
 * A copy of `theme` whose three backgrounds carry the alpha of `opacity`; at 100 the digits "ff"
 * are appended too, so a theme once frosted keeps eight-digit, fully opaque backgrounds.
 */
export function withOpacity(theme: ThemeRecord, opacity: number): ThemeRecord {
  const copy = copyTheme(theme);
  const alpha = alphaDigits(opacity);
  for (const key of translucentColorKeys) copy.colors[key] = copy.colors[key].slice(0, 7) + alpha;
  return copy;
}

/** The colour a picker movement gives: the picker's six digits with the current colour's alpha kept. */
export function pickedColor(current: string, picked: string): string {
  return current.length === 9 ? picked + current.slice(7) : picked;
}

/** The colour a committed hex field gives, exactly as typed, or null when it is not a colour. */
export function committedHex(text: string): string | null {
  return colorPattern.test(text) ? text : null;
}

/** The working theme a base choice gives: a copy of the built-in record under the id "custom". */
export function fromBase(base: ThemeRecord): ThemeRecord {
  return { ...copyTheme(base), id: "custom" };
}

/** The built-in theme Reset goes back to: the window's theme's own, or "dark" for any other id. */
export function resetBase(current: ThemeRecord): ThemeRecord {
  return builtInTheme(current.id) ?? defaultTheme;
}

/** The name Save uses: the name field trimmed, or the placeholder text when that leaves nothing. */
export function savedName(field: string, placeholder: string): string {
  return field.trim() || placeholder;
}

/** The theme Save writes: always the id "custom", under the name used. */
export function savedTheme(working: ThemeRecord, name: string): ThemeRecord {
  return { ...working, id: "custom", name };
}

/** The theme Export writes: the working id kept, the name field trimmed or the working name. */
export function exportedTheme(working: ThemeRecord, field: string): ThemeRecord {
  return { ...working, name: field.trim() || working.name };
}

/**
 * The name the export dialog suggests: the theme's name and the store's suffix. A path separator
 * in the name would make the dialog take part of it for a folder, so it shows as "_".
 */
export function exportFileName(name: string): string {
  return name.replace(/[/\\]/g, "_") + themeFileSuffix;
}
