// The window-wide keyboard shortcuts: which key press asks for which action, and how each
// action's keys are written where the page names them (toolbar tooltips, help panel key caps).

/** What a shortcut asks the workspace to do. */
export type ShortcutAction =
  | "closeTopmost"
  | "openHelp"
  | "focusForward"
  | "focusBackward"
  | "newDocument"
  | "openDocument"
  | "saveDocumentAs"
  | "saveDocument"
  | "triggerSearch"
  | "toggleSettings"
  | "fontSizeUp"
  | "fontSizeDown";

/** The parts of a key press the shortcuts look at. */
export interface KeyPress {
  key: string;
  /** The physical key; absent counts as unknown. */
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
}

/** Keys that act only with Ctrl (or Meta), looked up by the lower-cased key. */
const withControl: ReadonlyMap<string, ShortcutAction> = new Map([
  ["n", "newDocument"],
  ["o", "openDocument"],
  ["s", "saveDocument"],
  ["f", "triggerSearch"],
  [",", "toggleSettings"],
  ["+", "fontSizeUp"],
  ["=", "fontSizeUp"],
  ["-", "fontSizeDown"],
]);

/**
 * Whether a press is the Tab key. WebKitGTK reports Shift+Tab (X's ISO_Left_Tab) with the key
 * "Unidentified", so the physical key decides then.
 */
export function isTabKey(press: KeyPress): boolean {
  return press.key === "Tab" || (press.key === "Unidentified" && press.code === "Tab");
}

/**
 * The action of a key press, or null. Escape, F1 and Tab (without Ctrl or Alt; Shift turns it
 * backward) act alone; everything else needs Ctrl or Meta, and the key is lower-cased, so Shift
 * changes only Save into Save As (Ctrl+Shift+N is still New). Ctrl+Alt+S is the second key of
 * the settings panel: input methods take Ctrl+, for themselves (anthy switches its input mode
 * with it), and none takes Ctrl+Alt+S.
 */
export function shortcutFor(press: KeyPress): ShortcutAction | null {
  const control = press.ctrlKey || press.metaKey;
  if (press.key === "Escape") return "closeTopmost";
  if (press.key === "F1") return "openHelp";
  if (isTabKey(press)) {
    if (control || press.altKey) return null;
    return press.shiftKey ? "focusBackward" : "focusForward";
  }
  if (!control) return null;
  const key = press.key.toLowerCase();
  if (press.altKey) return key === "s" ? "toggleSettings" : null;
  if (key === "s" && press.shiftKey) return "saveDocumentAs";
  return withControl.get(key) ?? null;
}

/** Whether an action takes the key's default away (every one but Escape does). */
export function suppressesDefault(action: ShortcutAction): boolean {
  return action !== "closeTopmost";
}

/**
 * The keys of each action as the page writes them, one key cap each. Smaller text shows the minus
 * sign (U+2212), which reads better on a key cap than a hyphen.
 */
export const shortcutKeys = {
  closeTopmost: ["Esc"],
  openHelp: ["F1"],
  focusForward: ["Tab"],
  focusBackward: ["Shift", "Tab"],
  newDocument: ["Ctrl", "N"],
  openDocument: ["Ctrl", "O"],
  saveDocument: ["Ctrl", "S"],
  saveDocumentAs: ["Ctrl", "Shift", "S"],
  triggerSearch: ["Ctrl", "F"],
  toggleSettings: ["Ctrl", ","],
  fontSizeUp: ["Ctrl", "+"],
  fontSizeDown: ["Ctrl", "\u2212"],
} as const satisfies Record<ShortcutAction, readonly string[]>;

/** Second keys of an action, written as `shortcutKeys` writes the first. */
export const alternativeKeys: Partial<Record<ShortcutAction, readonly string[]>> = {
  toggleSettings: ["Ctrl", "Alt", "S"],
};

/** A button's tooltip naming its shortcuts: "Save (Ctrl+S)", "Settings (Ctrl+, / Ctrl+Alt+S)". */
export function withShortcut(text: string, action: ShortcutAction): string {
  const written = [shortcutKeys[action], alternativeKeys[action]].flatMap((keys) =>
    keys ? [keys.join("+")] : [],
  );
  return `${text} (${written.join(" / ")})`;
}
