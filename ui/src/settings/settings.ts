// The stored preferences as the page holds them. One table lists every key in the settings file's
// order with its default; the page's record type, the defaults, the record sent back after every
// change and the names of the side panels' change reports all come from it, so a new setting is
// one line here.

import { builtInTheme, defaultTheme, type ThemeRecord } from "../appearance/themes";
import { isLanguage, type Language } from "../i18n/catalog";

/** Stands in the table for the interface language, whose value the message catalog holds. */
const heldByCatalog = Symbol("held by the message catalog");

/** Every stored key in the settings file's order, with the value the page starts with. */
const settingsTable = {
  theme: defaultTheme.id,
  fontSize: 14,
  fontFamily: "monospace",
  lineNumbers: true,
  wordWrap: false,
  language: heldByCatalog,
  uiRadius: 6,
  windowRadius: 8,
  uiOpacity: 100,
  lineHeight: 1.6,
  cursorBlink: true,
  recentFiles: [] as string[],
  tabSize: 4,
  showTabs: false,
  showLineEndings: false,
};

/** Every stored preference but the interface language, which the message catalog holds. */
export type MirroredSettings = Omit<typeof settingsTable, "language">;

type MirroredKey = keyof MirroredSettings;

const mirroredKeys = Object.keys(settingsTable).filter((key): key is MirroredKey => key !== "language");

/** The values the page starts with, and takes for every key a stored record lacks. */
export const defaultSettings: Readonly<Omit<MirroredSettings, "recentFiles">> & {
  readonly recentFiles: readonly string[];
} = Object.freeze({
  ...(Object.fromEntries(mirroredKeys.map((key) => [key, settingsTable[key]])) as MirroredSettings),
  recentFiles: Object.freeze([]),
});

/** A fresh, changeable copy of the defaults. */
export function initialSettings(): MirroredSettings {
  return { ...defaultSettings, recentFiles: [] };
}

/** The settings the side panels show and change: all mirrored ones but the recent list. */
export type PanelSettings = Omit<MirroredSettings, "recentFiles">;

/** A setting the side panels show and change. */
export type PanelSettingKey = keyof PanelSettings;

/** A panel's report of a changed setting, one per key: `on<key in lower case>change`. */
export type SettingReports = {
  [K in PanelSettingKey as `on${Lowercase<K>}change`]: (value: PanelSettings[K]) => void;
};

/** The reports of every panel setting, each handing its key and the new value to `change`. */
export function reportSettingsTo(
  change: <K extends PanelSettingKey>(key: K, value: PanelSettings[K]) => void,
): SettingReports {
  const panelKeys = mirroredKeys.filter((key): key is PanelSettingKey => key !== "recentFiles");
  return Object.fromEntries(
    panelKeys.map((key) => [`on${key.toLowerCase()}change`, (value: never) => change(key, value)]),
  ) as SettingReports;
}

/** The side panels' sliders: the values each setting's slider runs through. */
export const sliderRanges = {
  lineHeight: { min: 1, max: 2.5, step: 0.1 },
  windowRadius: { min: 0, max: 24, step: 1 },
  uiRadius: { min: 0, max: 20, step: 1 },
  uiOpacity: { min: 20, max: 100, step: 5 },
} as const satisfies Partial<Record<PanelSettingKey, { min: number; max: number; step: number }>>;

/** The smallest and largest editor font sizes the keyboard steps to. */
export const fontSizeRange = { min: 8, max: 32 } as const;

/** A setting's smallest and largest value. */
type Range = { readonly min: number; readonly max: number };

/** The tab widths the settings panel offers. */
export const tabSizeChoices = [2, 4, 8] as const;

/**
 * The values each numeric setting's control offers. A stored value outside them is brought to the
 * nearest end when read, so a hand-edited file cannot make the text invisible or the window clear.
 */
const controlRanges = {
  ...sliderRanges,
  fontSize: fontSizeRange,
  tabSize: { min: Math.min(...tabSizeChoices), max: Math.max(...tabSizeChoices) },
} as const satisfies Partial<Record<PanelSettingKey, Range>>;

/** The font size one keyboard step up (+1) or down (-1) from `size`, kept inside the range. */
export function steppedFontSize(size: number, step: 1 | -1): number {
  return step > 0 ? Math.min(size + 1, fontSizeRange.max) : Math.max(size - 1, fontSizeRange.min);
}

/** How many files the recent list keeps. */
export const recentLimit = 10;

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
 * Take over a stored settings record: every key present keeps its value, a number brought inside
 * the range its control offers; a missing or null key or one of another kind takes its default, and a theme id that
 * names no built-in theme (a stored "custom" among them) becomes "dark". The language is taken
 * only when it is "en" or "ja". Anything that is not an object gives the defaults. Of the recent
 * files only the first `recentLimit` are taken: a hand-made list of thousands would otherwise be
 * drawn whole when the list opens.
 */
export function restoreSettings(stored: unknown): RestoredSettings {
  const record = (typeof stored === "object" && stored !== null ? stored : {}) as Record<string, unknown>;
  const fallback = initialSettings();
  const settings = Object.fromEntries(
    Object.entries(fallback).map(([key, value]) => [key, valueOr(record[key], value)]),
  ) as unknown as MirroredSettings;
  for (const [key, range] of Object.entries(controlRanges) as [keyof typeof controlRanges, Range][]) {
    settings[key] = Math.min(Math.max(settings[key], range.min), range.max);
  }
  settings.recentFiles = settings.recentFiles.slice(0, recentLimit);
  const theme = builtInTheme(settings.theme) ?? defaultTheme;
  settings.theme = theme.id;
  return { settings, theme, language: isLanguage(record.language) ? record.language : null };
}

/** The complete stored record, every key in the settings file's order, with the current language. */
export function settingsRecord(settings: MirroredSettings, language: Language): Record<string, unknown> {
  return Object.fromEntries(
    Object.keys(settingsTable).map((key) => {
      if (key === "language") return [key, language];
      const value = settings[key as MirroredKey];
      return [key, Array.isArray(value) ? [...value] : value];
    }),
  );
}
