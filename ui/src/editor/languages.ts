// The languages the editor knows: one row each, with the name the status bar shows, the file-name
// extensions that stand for it and the loader of its syntax mode, if it has one.

import { LanguageSupport } from "@codemirror/language";

/** A language identifier; "text" is plain text and the fallback everywhere. */
export type LanguageId =
  | "javascript"
  | "typescript"
  | "jsx"
  | "tsx"
  | "html"
  | "xml"
  | "css"
  | "python"
  | "rust"
  | "json"
  | "toml"
  | "markdown"
  | "yaml"
  | "shell"
  | "ini"
  | "sql"
  | "diff"
  | "text";

/** Builds a fresh language support once its code is loaded. */
type ModeFactory = () => LanguageSupport;

/** One language of the table. */
export interface Language {
  /** The name the status bar shows. */
  readonly name: string;
  /** File-name extensions (lower case) that stand for it. */
  readonly extensions: readonly string[];
  /** Loads the code of its syntax mode; absent for a language shown as plain text. */
  readonly loadMode?: () => Promise<ModeFactory>;
}

/** A mode whose module is loaded by `load` and whose support `make` builds from that module. */
function mode<Module>(load: () => Promise<Module>, make: (module: Module) => LanguageSupport) {
  return async (): Promise<ModeFactory> => {
    const module = await load();
    return () => make(module);
  };
}

const javascriptModule = () => import("@codemirror/lang-javascript");

/**
 * Every language, in the order the editor lists them. Each mode's code is a chunk of its own,
 * loaded on first use: the page starts in plain text and need not parse eleven parsers before its
 * first paint.
 */
export const languages = {
  javascript: {
    name: "JavaScript",
    extensions: ["js", "mjs", "cjs"],
    loadMode: mode(javascriptModule, (m) => m.javascript()),
  },
  typescript: {
    name: "TypeScript",
    extensions: ["ts", "mts", "cts"],
    loadMode: mode(javascriptModule, (m) => m.javascript({ typescript: true })),
  },
  // With JSX the support brings tag completion: ">" closes an opened tag (and "<>" with "</>"),
  // "/" after "<" closes the open element.
  jsx: {
    name: "JSX",
    extensions: ["jsx"],
    loadMode: mode(javascriptModule, (m) => m.javascript({ jsx: true })),
  },
  tsx: {
    name: "TSX",
    extensions: ["tsx"],
    loadMode: mode(javascriptModule, (m) => m.javascript({ jsx: true, typescript: true })),
  },
  // Script and style content are parsed as JavaScript and CSS; tag completion skips void elements
  // and a closing tag that does not match its element parses as an error.
  html: {
    name: "HTML",
    extensions: ["html", "htm"],
    loadMode: mode(
      () => import("@codemirror/lang-html"),
      (m) => m.html(),
    ),
  },
  xml: { name: "XML", extensions: ["xml", "svg"] },
  css: {
    name: "CSS",
    extensions: ["css", "scss", "less"],
    loadMode: mode(
      () => import("@codemirror/lang-css"),
      (m) => m.css(),
    ),
  },
  python: {
    name: "Python",
    extensions: ["py"],
    loadMode: mode(
      () => import("@codemirror/lang-python"),
      (m) => m.python(),
    ),
  },
  rust: {
    name: "Rust",
    extensions: ["rs"],
    loadMode: mode(
      () => import("@codemirror/lang-rust"),
      (m) => m.rust(),
    ),
  },
  json: {
    name: "JSON",
    extensions: ["json", "jsonc"],
    loadMode: mode(
      () => import("@codemirror/lang-json"),
      (m) => m.json(),
    ),
  },
  toml: { name: "TOML", extensions: ["toml"] },
  // CommonMark, with no code languages so fenced blocks stay uncoloured. The support brings
  // pasting an address over a selection as a link and tag completion in HTML blocks; list and
  // quote editing comes from our own keymap in place of the stock one.
  markdown: {
    name: "Markdown",
    extensions: ["md", "markdown"],
    loadMode: mode(
      () => Promise.all([import("@codemirror/lang-markdown"), import("./markdownKeys")]),
      ([{ markdown }, { markdownEditing }]) => {
        const support = markdown({ addKeymap: false, pasteURLAsLink: true });
        return new LanguageSupport(support.language, [support.support, markdownEditing()]);
      },
    ),
  },
  yaml: {
    name: "YAML",
    extensions: ["yaml", "yml"],
    loadMode: mode(
      () => import("@codemirror/lang-yaml"),
      (m) => m.yaml(),
    ),
  },
  shell: { name: "Shell", extensions: ["sh", "bash", "zsh"] },
  ini: { name: "INI", extensions: ["ini"] },
  sql: { name: "SQL", extensions: ["sql"] },
  diff: { name: "Diff", extensions: ["diff", "patch"] },
  text: { name: "Plain Text", extensions: [] },
} satisfies Record<LanguageId, Language>;

/** The language identifiers, in the table's order. */
export const languageIds = Object.keys(languages) as readonly LanguageId[];

/** Whether a text is one of the language identifiers (and not, say, "constructor"). */
function isLanguageId(id: string): id is LanguageId {
  return Object.hasOwn(languages, id);
}

/** The language each file-name extension stands for. */
const extensionTable: ReadonlyMap<string, LanguageId> = new Map(
  languageIds.flatMap((id) => languages[id].extensions.map((extension) => [extension, id] as const)),
);

/**
 * The language of a document path, from the text after its last "." in lower case. The whole
 * path is split, not only the file name, so a dot in a folder name with none in the file name
 * ("C:\my.project\README") yields a piece that matches no extension: "text".
 */
export function languageFromPath(path: string | null | undefined): LanguageId {
  if (!path) return "text";
  const piece = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  return extensionTable.get(piece) ?? "text";
}

/** The name the status bar shows for a language; an unknown identifier is shown as itself. */
export function languageDisplayName(id: string): string {
  return isLanguageId(id) ? languages[id].name : id;
}

/** The loader of a language's syntax mode, or undefined for plain text and unknown identifiers. */
function modeLoader(id: string): (() => Promise<ModeFactory>) | undefined {
  if (!isLanguageId(id)) return undefined;
  const language: Language = languages[id];
  return language.loadMode;
}

const loaded = new Map<string, ModeFactory>();

/** Whether a language identifier has a syntax mode; the others are shown as plain text. */
export function hasLanguageMode(id: string): boolean {
  return modeLoader(id) !== undefined;
}

/** Whether `languageMode(id)` answers the whole mode now: plain text, or a mode already loaded. */
export function isLanguageModeLoaded(id: string): boolean {
  return !hasLanguageMode(id) || loaded.has(id);
}

/** Loads the code of a language's syntax mode once; resolves at once for plain text and loaded modes. */
export async function loadLanguageMode(id: string): Promise<void> {
  const load = modeLoader(id);
  if (!load || loaded.has(id)) return;
  loaded.set(id, await load());
}

/**
 * The syntax mode of a language identifier: the standard language support with its parser,
 * indentation, comment markers and extra behaviour. Undefined for plain text, and for a mode whose
 * code `loadLanguageMode` has not loaded yet.
 */
export function languageMode(id: string): LanguageSupport | undefined {
  return hasLanguageMode(id) ? loaded.get(id)?.() : undefined;
}
