import { describe, expect, it } from "vitest";

import { languageDisplayName, languageFromPath, languageIds } from "./languages";

describe("languageFromPath", () => {
  it.each([
    ["main.js", "javascript"],
    ["lib.mjs", "javascript"],
    ["lib.cjs", "javascript"],
    ["App.jsx", "jsx"],
    ["index.ts", "typescript"],
    ["index.mts", "typescript"],
    ["index.cts", "typescript"],
    ["C:\\work\\App.TSX", "tsx"],
    ["index.html", "html"],
    ["INDEX.HTM", "html"],
    ["feed.xml", "xml"],
    ["icon.svg", "xml"],
    ["site.css", "css"],
    ["site.scss", "css"],
    ["site.less", "css"],
    ["tool.py", "python"],
    ["main.rs", "rust"],
    ["package.json", "json"],
    ["tsconfig.jsonc", "json"],
    ["Cargo.toml", "toml"],
    ["README.md", "markdown"],
    ["notes.markdown", "markdown"],
    ["ci.yaml", "yaml"],
    ["ci.yml", "yaml"],
    ["run.sh", "shell"],
    ["run.bash", "shell"],
    [".zsh", "shell"],
    ["setup.ini", "ini"],
    ["schema.sql", "sql"],
    ["fix.diff", "diff"],
    ["fix.patch", "diff"],
    ["notes.txt", "text"],
    ["Makefile", "text"],
    ["md", "markdown"],
    ["C:\\my.project\\README", "text"],
    ["/home/me/archive.tar.gz", "text"],
    ["name.", "text"],
    ["", "text"],
    [null, "text"],
    [undefined, "text"],
  ])("reads %j as %s", (path, id) => {
    expect(languageFromPath(path)).toBe(id);
  });
});

describe("languageDisplayName", () => {
  it.each([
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
    ["go", "go"],
    ["", ""],
  ])("names %j %j", (id, name) => {
    expect(languageDisplayName(id)).toBe(name);
  });

  it("names every identifier in use", () => {
    for (const id of languageIds) expect(languageDisplayName(id)).not.toBe(id);
  });
});
