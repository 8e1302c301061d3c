import { LanguageSupport } from "@codemirror/language";

/** Builds a fresh language support once its code is loaded. */
type ModeFactory = () => LanguageSupport;

/** A mode whose module is loaded by `load` and whose support `make` builds from that module. */
function mode<Module>(load: () => Promise<Module>, make: (module: Module) => LanguageSupport) {
  return async (): Promise<ModeFactory> => {
    const module = await load();
    return () => make(module);
  };
}

const javascriptModule = () => import("@codemirror/lang-javascript");

// Each mode's code is a chunk of its own, loaded on first use: the page starts in plain text and
// need not parse eleven parsers before its first paint.
const loaders: Readonly<Record<string, () => Promise<ModeFactory>>> = {
  javascript: mode(javascriptModule, (m) => m.javascript()),
  typescript: mode(javascriptModule, (m) => m.javascript({ typescript: true })),
  // With JSX the support brings tag completion: ">" closes an opened tag (and "<>" with "</>"),
  // "/" after "<" closes the open element.
  jsx: mode(javascriptModule, (m) => m.javascript({ jsx: true })),
  tsx: mode(javascriptModule, (m) => m.javascript({ jsx: true, typescript: true })),
  // Script and style content are parsed as JavaScript and CSS; tag completion skips void elements
  // and a closing tag that does not match its element parses as an error.
  html: mode(
    () => import("@codemirror/lang-html"),
    (m) => m.html(),
  ),
  css: mode(
    () => import("@codemirror/lang-css"),
    (m) => m.css(),
  ),
  python: mode(
    () => import("@codemirror/lang-python"),
    (m) => m.python(),
  ),
  rust: mode(
    () => import("@codemirror/lang-rust"),
    (m) => m.rust(),
  ),
  json: mode(
    () => import("@codemirror/lang-json"),
    (m) => m.json(),
  ),
  // CommonMark, with no code languages so fenced blocks stay uncoloured. The support brings
  // pasting an address over a selection as a link and tag completion in HTML blocks; list and
  // quote editing comes from our own keymap in place of the stock one.
  markdown: mode(
    () => Promise.all([import("@codemirror/lang-markdown"), import("./markdownKeys")]),
    ([{ markdown }, { markdownEditing }]) => {
      const support = markdown({ addKeymap: false, pasteURLAsLink: true });
      return new LanguageSupport(support.language, [support.support, markdownEditing()]);
    },
  ),
  yaml: mode(
    () => import("@codemirror/lang-yaml"),
    (m) => m.yaml(),
  ),
};

const loaded = new Map<string, ModeFactory>();

/** Whether a language identifier has a syntax mode; the others are shown as plain text. */
export function hasLanguageMode(id: string): boolean {
  return Object.hasOwn(loaders, id);
}

/** Whether `languageMode(id)` answers the whole mode now: plain text, or a mode already loaded. */
export function isLanguageModeLoaded(id: string): boolean {
  return !hasLanguageMode(id) || loaded.has(id);
}

/** Loads the code of a language's syntax mode once; resolves at once for plain text and loaded modes. */
export async function loadLanguageMode(id: string): Promise<void> {
  if (isLanguageModeLoaded(id)) return;
  const factory = await loaders[id]!();
  loaded.set(id, factory);
}

/**
 * The syntax mode of a language identifier: the standard language support with its parser,
 * indentation, comment markers and extra behaviour. Undefined for plain text, and for a mode whose
 * code `loadLanguageMode` has not loaded yet.
 */
export function languageMode(id: string): LanguageSupport | undefined {
  return hasLanguageMode(id) ? loaded.get(id)?.() : undefined;
}
