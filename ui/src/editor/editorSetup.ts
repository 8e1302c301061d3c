import { history, defaultKeymap, historyKeymap } from "@codemirror/commands";
import { bracketMatching, defaultHighlightStyle, indentUnit, syntaxHighlighting } from "@codemirror/language";
import { search, searchKeymap } from "@codemirror/search";
import { EditorState, type Extension, type Text } from "@codemirror/state";
import {
  drawSelection,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";

import { isLightThemeId } from "../appearance/themes";
import { changeReporter, type ChangeCallbacks } from "./changeReporter";
import { commonLayer } from "./commonLayer";
import { darkLayer } from "./darkLayer";
import { enterHandler } from "./enterHandler";
import { languageMode } from "./languages";
import { lightLayer } from "./lightLayer";
import { lineEndMarkers } from "./lineEndMarkers";
import { tabHandler } from "./tabHandler";
import { tabHighlight } from "./tabHighlight";

/** The editor view's inputs other than its initial text; any change rebuilds the view. */
export interface EditorSettings {
  language: string;
  themeId: string;
  fontSize: number;
  fontFamily: string;
  showLineNumbers: boolean;
  wordWrap: boolean;
  lineHeight: number;
  /** Watched only so a change rebuilds; the blink itself follows the page's `cursor-blink-off` class. */
  cursorBlink: boolean;
  tabSize: number;
  showTabs: boolean;
  showLineEndings: boolean;
}

/** The inputs an editor view starts with when the workspace passes none. */
export const defaultEditorSettings: Readonly<EditorSettings> = Object.freeze({
  language: "text",
  themeId: "dark",
  fontSize: 14,
  fontFamily: "monospace",
  showLineNumbers: true,
  wordWrap: false,
  lineHeight: 1.6,
  cursorBlink: true,
  tabSize: 4,
  showTabs: false,
  showLineEndings: false,
});

// Ctrl+F belongs to the workspace, which opens the panel through triggerSearch from anywhere.
const searchBindings = searchKeymap.filter((binding) => binding.key !== "Mod-f");

/**
 * The editor view's facilities in their fixed order; where two set the same style or bind the same
 * key at one precedence, the earlier wins. Only the main selection range is ever kept, since
 * multiple selections stay disabled.
 */
export function editorExtensions(settings: EditorSettings, callbacks: ChangeCallbacks): Extension[] {
  const mode = languageMode(settings.language);
  return [
    history({ minDepth: 100, newGroupDelay: 500 }),
    drawSelection({ cursorBlinkRate: 1200 }),
    bracketMatching({ brackets: "()[]{}", maxScanDistance: 10000 }),
    highlightActiveLine(),
    highlightActiveLineGutter(),
    syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
    search({ top: true }),
    EditorState.tabSize.of(settings.tabSize),
    indentUnit.of(" ".repeat(settings.tabSize)),
    tabHandler(),
    enterHandler(),
    keymap.of([...defaultKeymap, ...historyKeymap, ...searchBindings]),
    changeReporter(callbacks),
    commonLayer(settings),
    mode ?? [],
    settings.showLineNumbers ? lineNumbers() : [],
    settings.wordWrap ? EditorView.lineWrapping : [],
    settings.showTabs ? tabHighlight() : [],
    settings.showLineEndings ? lineEndMarkers() : [],
    isLightThemeId(settings.themeId) ? lightLayer() : darkLayer(),
  ];
}

/**
 * A fresh editor state holding `text` (a string's CR LF, lone CR and LF all read as one break; the
 * text is handed out with LF), the facilities for `settings` and the caller's `additions` after them.
 */
export function createEditorState(
  text: string | Text,
  settings: EditorSettings,
  callbacks: ChangeCallbacks,
  additions: Extension = [],
): EditorState {
  return EditorState.create({ doc: text, extensions: [editorExtensions(settings, callbacks), additions] });
}
