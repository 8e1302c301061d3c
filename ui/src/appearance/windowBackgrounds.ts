// The colour of the editor area in each built-in theme, for the native window to show between
// the moment it appears and the page's first paint. The build writes it next to the page as
// window-backgrounds.json, so the host never keeps a copy of the theme table. Modules are named
// with their extension: the build configuration loads this one as it stands.
import { color as stockDark } from "@codemirror/theme-one-dark";

import { builtInThemes } from "./builtInThemes.ts";
import { lightThemeIds } from "./themes.ts";

/** The file the build writes beside the page. */
export const windowBackgroundsFile = "window-backgrounds.json";

/**
 * `{ "<theme id>": "#rrggbb", … }` for the built-in themes, in list order: a light theme's own
 * editor background, and for every other theme the stock dark editor theme's, which the editor
 * area shows in a dark theme.
 */
export function windowBackgrounds(): string {
  return JSON.stringify(
    Object.fromEntries(
      builtInThemes.map((theme) => [
        theme.id,
        lightThemeIds.has(theme.id) ? theme.colors.editorBg : stockDark.background,
      ]),
    ),
  );
}
