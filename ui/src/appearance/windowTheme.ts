// The theme as the window applies it: the theme application, and the theme editor's frost for a
// theme whose own backgrounds are translucent.

import { applyTheme, translucentColorKeys } from "./applyTheme";
import type { ThemeRecord } from "./themes";

/** The backdrop filter behind a theme whose backgrounds carry their own alpha (the Frost effect). */
export const themeFrostFilter = "blur(20px) saturate(1.6)";

/** Whether one of a theme's three backgrounds lets what lies behind the window show through. */
export function hasTranslucentBackground(theme: ThemeRecord): boolean {
  return translucentColorKeys.some((key) => {
    const color = theme.colors[key];
    return color.length === 9 && color.slice(7).toLowerCase() !== "ff";
  });
}

/**
 * Applies `theme` at the UI `opacity` (`applyTheme`). At 100 % a theme whose own backgrounds are
 * translucent, as the theme editor's Frost makes them, is frosted with its own filter; without it
 * the desktop would show through unblurred. Below 100 % the opacity's own alpha and filter rule.
 */
export function applyWindowTheme(theme: ThemeRecord, opacity: number): void {
  applyTheme(theme, opacity);
  if (opacity >= 100 && hasTranslucentBackground(theme)) {
    document.documentElement.style.setProperty("--backdrop-filter", themeFrostFilter);
  }
}
