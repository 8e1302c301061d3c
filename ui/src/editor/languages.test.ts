import { describe, expect, it } from "vitest";

import pinned from "./fixtures/languages.json";
import { languageDisplayName, languageFromPath, languageIds, languages } from "./languages";

const pinnedExtensions = Object.entries(pinned).flatMap(([id, { extensions }]) =>
  extensions.map((extension) => [extension, id] as const),
);

describe("the language table", () => {
  // The fixture is written out as the table is meant to read, language by language, in order;
  // a name or an extension that drifts, goes missing or appears shows up here.
  it("holds every language with its name and extensions, in order, and nothing else", () => {
    const table = Object.fromEntries(
      languageIds.map((id) => [id, { name: languages[id].name, extensions: languages[id].extensions }]),
    );
    expect(table).toStrictEqual(pinned);
    expect(languageIds).toEqual(Object.keys(pinned));
  });

  it("gives each extension to one language only", () => {
    const extensions = pinnedExtensions.map(([extension]) => extension);
    expect(new Set(extensions).size).toBe(extensions.length);
  });
});

describe("languageFromPath", () => {
  it.each(pinnedExtensions)("reads a name ending in .%s, in any case, as %s", (extension, id) => {
    expect(languageFromPath(`/home/me/file.${extension}`)).toBe(id);
    expect(languageFromPath(`C:\\work\\FILE.${extension.toUpperCase()}`)).toBe(id);
  });

  it.each([
    ["notes.txt", "text"],
    ["Makefile", "text"],
    ["md", "markdown"],
    [".zsh", "shell"],
    ["C:\\my.project\\README", "text"],
    ["/home/me/archive.tar.gz", "text"],
    ["name.", "text"],
    ["file.constructor", "text"],
    ["", "text"],
    [null, "text"],
    [undefined, "text"],
  ])("reads %j as %s", (path, id) => {
    expect(languageFromPath(path)).toBe(id);
  });
});

describe("languageDisplayName", () => {
  it.each(Object.entries(pinned))("names %s %j", (id, { name }) => {
    expect(languageDisplayName(id)).toBe(name);
  });

  it.each(["go", "", "constructor"])("shows the unknown identifier %j as itself", (id) => {
    expect(languageDisplayName(id)).toBe(id);
  });
});
