// What the help panel lists: the main keyboard shortcuts and short hints on the features, as
// catalog keys, in the order the panel shows them. Key caps and badges are the same in every
// language, so they are plain text here.

/** One shortcut row: its key caps in order and the catalog key of its description. */
export interface HelpShortcut {
  readonly keys: readonly string[];
  readonly description: string;
}

/** One hint of a feature section: its catalog key and an optional badge beside it. */
export interface HelpItem {
  readonly text: string;
  readonly badge?: string;
}

/** One feature section: its title's catalog key and its hints. */
export interface HelpSection {
  readonly title: string;
  readonly items: readonly HelpItem[];
}

/** The shortcut list. Smaller text shows the minus sign (U+2212), which reads better on a key cap than a hyphen. */
export const helpShortcuts: readonly HelpShortcut[] = [
  { keys: ["Ctrl", "N"], description: "help.shortcuts.new" },
  { keys: ["Ctrl", "O"], description: "help.shortcuts.open" },
  { keys: ["Ctrl", "S"], description: "help.shortcuts.save" },
  { keys: ["Ctrl", "Shift", "S"], description: "help.shortcuts.saveAs" },
  { keys: ["Ctrl", "+"], description: "help.shortcuts.zoomIn" },
  { keys: ["Ctrl", "\u2212"], description: "help.shortcuts.zoomOut" },
  { keys: ["Esc"], description: "help.shortcuts.escape" },
];

/** The feature sections. */
export const helpSections: readonly HelpSection[] = [
  {
    title: "help.sections.files",
    items: [{ text: "help.features.dnd", badge: "Drag & Drop" }, { text: "help.features.dirtyWarning" }],
  },
  {
    title: "help.sections.editor",
    items: [
      { text: "help.features.wrap" },
      { text: "help.features.lineNumbers" },
      { text: "help.features.fontSize" },
    ],
  },
  {
    title: "help.sections.appearance",
    items: [
      { text: "help.features.theme" },
      { text: "help.features.themeCustomize" },
      { text: "help.features.themeExport" },
    ],
  },
  { title: "help.sections.language", items: [{ text: "help.features.language" }] },
];
