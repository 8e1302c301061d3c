// What the help panel lists: the main keyboard shortcuts and short hints on the features, as
// catalog keys, in the order the panel shows them. Badges are the same in every language, so
// they are plain text here; the key caps are the shortcut table's own.

import { alternativeKeys, shortcutKeys, type ShortcutAction } from "../workspace/shortcuts";

/** One shortcut row: its key caps in order, those of its second keys, and the catalog key of its description. */
export interface HelpShortcut {
  readonly keys: readonly string[];
  readonly alternativeKeys?: readonly string[] | undefined;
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

/** A row for `action` with the keys the shortcut table writes for it. */
function row(action: ShortcutAction, description: string): HelpShortcut {
  return { keys: shortcutKeys[action], alternativeKeys: alternativeKeys[action], description };
}

/** The shortcut list, with the keys as the toolbar's tooltips name them. */
export const helpShortcuts: readonly HelpShortcut[] = [
  row("newDocument", "help.shortcuts.new"),
  row("openDocument", "help.shortcuts.open"),
  row("saveDocument", "help.shortcuts.save"),
  row("saveDocumentAs", "help.shortcuts.saveAs"),
  row("triggerSearch", "help.shortcuts.find"),
  row("fontSizeUp", "help.shortcuts.zoomIn"),
  row("fontSizeDown", "help.shortcuts.zoomOut"),
  row("toggleSettings", "help.shortcuts.settings"),
  row("openHelp", "help.shortcuts.help"),
  {
    keys: shortcutKeys.focusForward,
    alternativeKeys: shortcutKeys.focusBackward,
    description: "help.shortcuts.focus",
  },
  row("closeTopmost", "help.shortcuts.escape"),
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
      { text: "help.features.leaveText" },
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
