// What the help panel lists: the main keyboard shortcuts and short hints on the features, as
// catalog keys, in the order the panel shows them. Badges are the same in every language, so
// they are plain text here; the key caps are the shortcut table's own.

import { shortcutKeys } from "../workspace/shortcuts";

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

/** The shortcut list, with the keys as the toolbar's tooltips name them. */
export const helpShortcuts: readonly HelpShortcut[] = [
  { keys: shortcutKeys.newDocument, description: "help.shortcuts.new" },
  { keys: shortcutKeys.openDocument, description: "help.shortcuts.open" },
  { keys: shortcutKeys.saveDocument, description: "help.shortcuts.save" },
  { keys: shortcutKeys.saveDocumentAs, description: "help.shortcuts.saveAs" },
  { keys: shortcutKeys.fontSizeUp, description: "help.shortcuts.zoomIn" },
  { keys: shortcutKeys.fontSizeDown, description: "help.shortcuts.zoomOut" },
  { keys: shortcutKeys.closeTopmost, description: "help.shortcuts.escape" },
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
