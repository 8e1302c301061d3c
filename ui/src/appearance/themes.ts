import { builtInThemes } from "./builtInThemes.ts";

/** The theme editor's colour groups, in the order it shows them. */
export type ColorGroup = "editor" | "toolbar" | "statusbar" | "scrollbar";

/** The sixteen colour keys in their fixed order, each with its group and the view variable it feeds. */
export const colorKeys = [
  { key: "editorBg", group: "editor", variable: "--editor-bg" },
  { key: "editorFg", group: "editor", variable: "--editor-fg" },
  { key: "editorSelectionBg", group: "editor", variable: "--editor-selection-bg" },
  { key: "editorCursorColor", group: "editor", variable: "--editor-cursor-color" },
  { key: "editorActiveLineBg", group: "editor", variable: "--editor-active-line-bg" },
  { key: "editorGutterBg", group: "editor", variable: "--editor-gutter-bg" },
  { key: "editorGutterFg", group: "editor", variable: "--editor-gutter-fg" },
  { key: "editorGutterActiveFg", group: "editor", variable: "--editor-gutter-active-fg" },
  { key: "toolbarBg", group: "toolbar", variable: "--toolbar-bg" },
  { key: "toolbarFg", group: "toolbar", variable: "--toolbar-fg" },
  { key: "toolbarBorder", group: "toolbar", variable: "--toolbar-border" },
  { key: "toolbarButtonHoverBg", group: "toolbar", variable: "--toolbar-button-hover-bg" },
  { key: "statusbarBg", group: "statusbar", variable: "--statusbar-bg" },
  { key: "statusbarFg", group: "statusbar", variable: "--statusbar-fg" },
  { key: "scrollbarThumb", group: "scrollbar", variable: "--scrollbar-thumb" },
  { key: "scrollbarTrack", group: "scrollbar", variable: "--scrollbar-track" },
] as const satisfies readonly { key: string; group: ColorGroup; variable: `--${string}` }[];

/** One of the sixteen colour keys of a theme. */
export type ColorKey = (typeof colorKeys)[number]["key"];

/** A theme's sixteen colours, each "#rrggbb" or "#rrggbbaa". */
export type ThemeColors = Record<ColorKey, string>;

/** A theme record: a built-in id or "custom", a display name and all sixteen colours. */
export interface ThemeRecord {
  id: string;
  name: string;
  colors: ThemeColors;
}

/** The ids whose editor view uses the light styling; every other id counts as dark. */
export const lightThemeIds: ReadonlySet<string> = new Set(["light", "solarizedLight", "warmPaper"]);

/** Whether a theme id selects the editor view's light styling. */
export function isLightThemeId(id: string): boolean {
  return lightThemeIds.has(id);
}

export { builtInThemes };

const byId: ReadonlyMap<string, ThemeRecord> = new Map(builtInThemes.map((theme) => [theme.id, theme]));

/** The built-in theme with this id, or undefined when none has it. */
export function builtInTheme(id: string): ThemeRecord | undefined {
  return byId.get(id);
}

/** The default theme: the first built-in record. */
export const defaultTheme: ThemeRecord = builtInThemes[0];
