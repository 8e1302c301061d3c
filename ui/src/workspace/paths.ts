// How the page names a document: its file name, the folder shown under a recent entry, the
// recent list itself, and the window title.

import { recentLimit } from "../settings/settings";

/** How many characters of a folder a recent entry shows, counted from its end. */
export const folderShownLength = 40;

/** The pieces of a path between "/" and "\" separators; both count on every system. */
function components(path: string): string[] {
  return path.split(/[/\\]/);
}

/** The last component of a path, split at both "/" and "\". */
export function fileName(path: string): string {
  return components(path).at(-1) ?? "";
}

/**
 * The folder a recent entry shows: every component but the last, joined with "/", and of that
 * only the last 40 characters (whole characters: a pair of UTF-16 halves is never cut apart).
 */
export function shownFolder(path: string): string {
  const folder = components(path).slice(0, -1).join("/");
  const characters = Array.from(folder);
  return characters.length > folderShownLength ? characters.slice(-folderShownLength).join("") : folder;
}

/** The document's display name: its file name, or `untitled` when it has no path. */
export function displayName(path: string | null, untitled: string): string {
  return path === null ? untitled : fileName(path);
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
