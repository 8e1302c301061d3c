// How the page names a document: its file name, the folder shown under a recent entry, the
// recent list itself, and the window title.

import { recentLimit } from "../settings/settings";

/** How many characters of a folder a recent entry shows, counted from its end. */
export const folderShownLength = 40;

/** Characters that change the direction of the text around them: embeddings, overrides, isolates, marks. */
const bidiControls = /\p{Bidi_Control}/gu;

/**
 * Letters written right to left: the Hebrew, Arabic, Syriac, Thaana, N'Ko and later blocks, their
 * presentation forms, and the historic scripts' planes.
 */
const rightToLeftLetter = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;

/**
 * A byte of a path that is not UTF-8, as the host's path text carries it (U+EF80 + byte − 0x80):
 * a private-use character that fonts draw as nothing, so "caf\xE9.txt" would show as "caf.txt".
 */
const pathByte = /[\uEF80-\uEFFF]/gu;

/**
 * A name as the page shows it, so it cannot reorder itself or the text around it: every
 * bidirectional control character is shown as `<U+202E>` instead of acting (a name holding an
 * override could pass "txt.exe" off as "exe.txt"), and a name holding right-to-left letters is
 * isolated (U+2068 … U+2069), so it keeps to its own place in a title and leaves the title's own
 * direction to the text around it. A byte that is not UTF-8 shows as U+FFFD, as the system's
 * display names show it, while the path itself keeps the byte. Other names are shown unchanged.
 */
export function shownText(name: string): string {
  const visible = name
    .replace(pathByte, "\uFFFD")
    .replace(
      bidiControls,
      (control) => `<U+${control.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0")}>`,
    );
  return rightToLeftLetter.test(visible) ? `\u2068${visible}\u2069` : visible;
}

/** The pieces of a path between "/" and "\" separators; both count on every system. */
function components(path: string): string[] {
  return path.split(/[/\\]/);
}

/** The last component of a path, split at both "/" and "\". */
export function fileName(path: string): string {
  return components(path).at(-1) ?? "";
}

/** The file name a recent entry shows: the last component, as `shownText` shows it. */
export function shownFileName(path: string): string {
  return shownText(fileName(path));
}

/**
 * The folder a recent entry shows: every component but the last, joined with "/", and of that
 * only the last 40 characters (whole characters: a pair of UTF-16 halves is never cut apart), as
 * `shownText` shows it.
 */
export function shownFolder(path: string): string {
  const folder = components(path).slice(0, -1).join("/");
  const characters = Array.from(folder);
  return shownText(
    characters.length > folderShownLength ? characters.slice(-folderShownLength).join("") : folder,
  );
}

/** The document's display name: its file name as `shownText` shows it, or `untitled` when it has no path. */
export function displayName(path: string | null, untitled: string): string {
  return path === null ? untitled : shownFileName(path);
}

/**
 * The recent list after opening `path`: the path on top, any equal entry (exact, case-sensitive
 * comparison, no normalisation) removed, at most ten entries.
 */
export function withRecentFile(list: readonly string[], path: string): string[] {
  return [path, ...list.filter((entry) => entry !== path)].slice(0, recentLimit);
}

/** The title bar's text for a document: its display name and the program's name. */
export function documentTitle(name: string): string {
  return `${name} — korvane`;
}

/** The window title: the document title, after "* " while there are unsaved changes. */
export function windowTitle(name: string, isDirty: boolean): string {
  return `${isDirty ? "* " : ""}${documentTitle(name)}`;
}
