import type { ThemeColors } from "./themes";

/** The background assumed for a custom theme that names none. */
const fallbackBackground = "#1e1e1e";

/**
 * The theme id the editor view styles itself by. A built-in (or any non-custom) id is passed
 * through; a custom theme counts as "light" when the luminance of its background's opaque part
 * (0.299 R + 0.587 G + 0.114 B, summed in that order) exceeds 128, else as "dark".
 */
export function effectiveThemeId(
  currentId: string,
  record: { readonly colors: Partial<ThemeColors> },
): string {
  if (currentId !== "custom") return currentId;
  const background = record.colors.editorBg ?? fallbackBackground;
  const channel = (at: number): number => parseInt(background.slice(at, at + 2), 16);
  const luminance = 0.299 * channel(1) + 0.587 * channel(3) + 0.114 * channel(5);
  return luminance > 128 ? "light" : "dark";
}
