/** The language identifiers in use; "text" is plain text and the fallback everywhere. */
export const languageIds = [
  "javascript",
  "typescript",
  "jsx",
  "tsx",
  "html",
  "xml",
  "css",
  "python",
  "rust",
  "json",
  "toml",
  "markdown",
  "yaml",
  "shell",
  "ini",
  "sql",
  "diff",
  "text",
] as const;

/** A language identifier. */
export type LanguageId = (typeof languageIds)[number];

/** File-name extensions (lower case) and the language each one stands for. */
const extensionTable: ReadonlyMap<string, LanguageId> = new Map([
  ["js", "javascript"],
  ["mjs", "javascript"],
  ["cjs", "javascript"],
  ["jsx", "jsx"],
  ["ts", "typescript"],
  ["mts", "typescript"],
  ["cts", "typescript"],
  ["tsx", "tsx"],
  ["html", "html"],
  ["htm", "html"],
  ["xml", "xml"],
  ["svg", "xml"],
  ["css", "css"],
  ["scss", "css"],
  ["less", "css"],
  ["py", "python"],
  ["rs", "rust"],
  ["json", "json"],
  ["jsonc", "json"],
  ["toml", "toml"],
  ["md", "markdown"],
  ["markdown", "markdown"],
  ["yaml", "yaml"],
  ["yml", "yaml"],
  ["sh", "shell"],
  ["bash", "shell"],
  ["zsh", "shell"],
  ["ini", "ini"],
  ["sql", "sql"],
  ["diff", "diff"],
  ["patch", "diff"],
]);

const displayNames: ReadonlyMap<string, string> = new Map<LanguageId, string>([
  ["javascript", "JavaScript"],
  ["typescript", "TypeScript"],
  ["jsx", "JSX"],
  ["tsx", "TSX"],
  ["html", "HTML"],
  ["xml", "XML"],
  ["css", "CSS"],
  ["python", "Python"],
  ["rust", "Rust"],
  ["json", "JSON"],
  ["toml", "TOML"],
  ["markdown", "Markdown"],
  ["yaml", "YAML"],
  ["shell", "Shell"],
  ["ini", "INI"],
  ["sql", "SQL"],
  ["diff", "Diff"],
  ["text", "Plain Text"],
]);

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
  return displayNames.get(id) ?? id;
}
