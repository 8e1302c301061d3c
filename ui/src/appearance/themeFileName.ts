// How a theme name becomes the name of its file in the theme store, and back.

/** The ending every file in the theme store has. */
export const themeFileSuffix = ".korvane-theme.json";

/**
 * Whether one UTF-16 code unit stays as it is in a file name: ASCII letters and digits, "_",
 * space and "-", kana and kanji (U+3040 to U+9FFF) and the full-width forms (U+FF00 to U+FFEF).
 */
function keptInFileName(unit: number): boolean {
  return (
    (unit >= 0x30 && unit <= 0x39) ||
    (unit >= 0x41 && unit <= 0x5a) ||
    (unit >= 0x61 && unit <= 0x7a) ||
    unit === 0x5f ||
    unit === 0x20 ||
    unit === 0x2d ||
    (unit >= 0x3040 && unit <= 0x9fff) ||
    (unit >= 0xff00 && unit <= 0xffef)
  );
}

/**
 * The theme store's file name for a theme name: every code unit outside the kept set becomes "_"
 * (so a character outside the Basic Multilingual Plane, two code units, becomes "__"), then the
 * suffix. No path separator, ".." or NUL can survive, so the store's own name check passes.
 */
export function themeFileName(name: string): string {
  let kept = "";
  for (let i = 0; i < name.length; i++) {
    const unit = name.charCodeAt(i);
    kept += keptInFileName(unit) ? name[i] : "_";
  }
  return kept + themeFileSuffix;
}

/** The name a saved theme is listed under: its file name with the first suffix removed. */
export function listedThemeName(fileName: string): string {
  return fileName.replace(themeFileSuffix, "");
}
