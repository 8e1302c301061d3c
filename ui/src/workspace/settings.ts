// The page's copy of the stored preferences: defaults, how a stored record is taken over at
// start, and the complete record sent back after every change.

import { builtInTheme, defaultTheme, type ThemeRecord } from "../appearance/themes";
import { isLanguage, type Language } from "../i18n/catalog";

/** Every stored preference but the interface language, which the message catalog holds. */
export interface MirroredSettings {
  theme: string;
  fontSize: number;
  fontFamily: string;
  lineNumbers: boolean;
  wordWrap: boolean;
  lineHeight: number;
  tabSize: number;
  showTabs: boolean;
  showLineEndings: boolean;
  cursorBlink: boolean;
  uiRadius: number;
  windowRadius: number;
  uiOpacity: number;
  recentFiles: string[];
}

/** The values the page starts with, and takes for every key a stored record lacks. */
export const defaultSettings: Readonly<Omit<MirroredSettings, "recentFiles">> & {
  readonly recentFiles: readonly string[];
} = Object.freeze({
  theme: defaultTheme.id,
  fontSize: 14,
  fontFamily: "monospace",
  lineNumbers: true,
  wordWrap: false,
  lineHeight: 1.6,
  tabSize: 4,
  showTabs: false,
  showLineEndings: false,
  cursorBlink: true,
  uiRadius: 6,
  windowRadius: 8,
  uiOpacity: 100,
  recentFiles: Object.freeze([]),
});

/** A fresh, changeable copy of the defaults. */
export function initialSettings(): MirroredSettings {
  return { ...defaultSettings, recentFiles: [] };
}

/** The smallest and largest editor font sizes the keyboard steps to. */
export const fontSizeRange = { min: 8, max: 32 } as const;

/** The font size one keyboard step up (+1) or down (-1) from `size`, kept inside the range. */
export function steppedFontSize(size: number, step: 1 | -1): number {
  return step > 0 ? Math.min(size + 1, fontSizeRange.max) : Math.max(size - 1, fontSizeRange.min);
}

/** What a stored record gives the page at start. */
export interface RestoredSettings {
  settings: MirroredSettings;
  /** The built-in record of `settings.theme`. */
  theme: ThemeRecord;
  /** The stored interface language, when it is one the catalog has. */
  language: Language | null;
}

/**
 * A stored value of the default's kind, or the default. The native side sends typed values; this
 * keeps any other caller from putting a text where the page counts on a number.
 */
function valueOr<T>(value: unknown, fallback: T): T {
  if (value === undefined || value === null) return fallback;
  if (Array.isArray(fallback)) {
    return (
      Array.isArray(value) && value.every((entry) => typeof entry === "string") ? [...value] : fallback
    ) as T;
  }
  return typeof value === typeof fallback ? (value as T) : fallback;
}

/**
 * Take over a stored settings record: every key present keeps its value unchanged (no range
 * check), a missing or null key takes its default, and a theme id that names no built-in theme
 * (a stored "custom" among them) becomes "dark". The language is taken only when it is "en" or
 * "ja". Anything that is not an object gives the defaults.
 */
export function restoreSettings(stored: unknown): RestoredSettings {
  const record = (typeof stored === "object" && stored !== null ? stored : {}) as Record<string, unknown>;
  const fallback = initialSettings();
  const settings = Object.fromEntries(
    Object.entries(fallback).map(([key, value]) => [key, valueOr(record[key], value)]),
  ) as unknown as MirroredSettings;
  const theme = builtInTheme(settings.theme) ?? defaultTheme;
  settings.theme = theme.id;
  return { settings, theme, language: isLanguage(record.language) ? record.language : null };
}

/** The complete stored record, fifteen keys in the settings file's order, with the current language. */
export function settingsRecord(settings: MirroredSettings, language: Language): Record<string, unknown> {
  return {
    theme: settings.theme,
    fontSize: settings.fontSize,
    fontFamily: settings.fontFamily,
    lineNumbers: settings.lineNumbers,
    wordWrap: settings.wordWrap,
    language,
    uiRadius: settings.uiRadius,
    windowRadius: settings.windowRadius,
    uiOpacity: settings.uiOpacity,
    lineHeight: settings.lineHeight,
    cursorBlink: settings.cursorBlink,
    recentFiles: [...settings.recentFiles],
    tabSize: settings.tabSize,
    showTabs: settings.showTabs,
    showLineEndings: settings.showLineEndings,
  };
}
