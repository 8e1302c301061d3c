import { describe, expect, it } from "vitest";

import {
  displayName,
  fileName,
  shownFileName,
  shownFolder,
  shownText,
  windowTitle,
  withRecentFile,
} from "./paths";

describe("the recent list", () => {
  it.each([
    ["a new file goes on top", ["/b", "/c"], "/a", ["/a", "/b", "/c"]],
    ["the same file twice leaves one entry, on top", ["/b", "/a", "/c"], "/a", ["/a", "/b", "/c"]],
    ["an empty list takes the first file", [], "/a", ["/a"]],
    [
      "the eleventh file drops the oldest",
      ["/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"],
      "/11",
      ["/11", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"],
    ],
    [
      "C:\\a\\b.txt and C:/a/b.txt are two entries",
      ["C:\\a\\b.txt"],
      "C:/a/b.txt",
      ["C:/a/b.txt", "C:\\a\\b.txt"],
    ],
    ["letter case counts", ["/a/Notes.txt"], "/a/notes.txt", ["/a/notes.txt", "/a/Notes.txt"]],
  ])("%s", (_case, list, path, expected) => {
    expect(withRecentFile(list, path)).toEqual(expected);
  });

  it("leaves the list it was given unchanged", () => {
    const list = ["/b", "/a"];
    withRecentFile(list, "/a");
    expect(list).toEqual(["/b", "/a"]);
  });
});

describe("names shown for a path", () => {
  it.each([
    ["C:\\a\\b.txt", "b.txt", "C:/a"],
    ["C:/a/b.txt", "b.txt", "C:/a"],
    ["/home/user/notes.md", "notes.md", "/home/user"],
    ["C:\\mixed/sep\\x.rs", "x.rs", "C:/mixed/sep"],
    ["plain.txt", "plain.txt", ""],
    ["/root.txt", "root.txt", ""],
    [`/${"d".repeat(20)}/${"e".repeat(30)}/f.txt`, "f.txt", `${"d".repeat(9)}/${"e".repeat(30)}`],
    [`/${"x".repeat(39)}/f.txt`, "f.txt", `/${"x".repeat(39)}`],
    [`/${"x".repeat(40)}/f.txt`, "f.txt", "x".repeat(40)],
    [`/${"😀".repeat(41)}/f.txt`, "f.txt", "😀".repeat(40)],
    ["/tmp/caf\uEFE9.txt", "caf\uEFE9.txt", "/tmp"],
  ])("%s is shown as %s in %s", (path, name, folder) => {
    expect(fileName(path)).toBe(name);
    expect(shownFolder(path)).toBe(folder);
  });

  it.each([
    [null, "Untitled", "Untitled"],
    ["C:\\docs\\report.txt", "Untitled", "report.txt"],
    ["/docs/report.txt", "無題", "report.txt"],
  ])("the display name of %s is %s", (path, untitled, expected) => {
    expect(displayName(path, untitled)).toBe(expected);
  });
});

describe("names holding bidirectional controls or right-to-left letters", () => {
  it.each([
    ["U+202A left-to-right embedding", "a\u202Ab", "a<U+202A>b"],
    ["U+202B right-to-left embedding", "a\u202Bb", "a<U+202B>b"],
    ["U+202C pop directional formatting", "a\u202Cb", "a<U+202C>b"],
    ["U+202D left-to-right override", "a\u202Db", "a<U+202D>b"],
    ["U+202E right-to-left override", "invoice\u202Eexe.txt", "invoice<U+202E>exe.txt"],
    ["U+2066 left-to-right isolate", "a\u2066b", "a<U+2066>b"],
    ["U+2067 right-to-left isolate", "a\u2067b", "a<U+2067>b"],
    ["U+2068 first strong isolate", "a\u2068b", "a<U+2068>b"],
    ["U+2069 pop directional isolate", "a\u2069b", "a<U+2069>b"],
    ["U+200E left-to-right mark", "a\u200Eb", "a<U+200E>b"],
    ["U+200F right-to-left mark", "a\u200Fb", "a<U+200F>b"],
    ["U+061C Arabic letter mark", "a\u061Cb", "a<U+061C>b"],
    ["several controls", "\u202E\u2066x\u2069\u202C", "<U+202E><U+2066>x<U+2069><U+202C>"],
    ["Hebrew letters", "שלום.txt", "\u2068שלום.txt\u2069"],
    ["Arabic letters and an Arabic letter mark", "ملف\u061C.txt", "\u2068ملف<U+061C>.txt\u2069"],
    ["a letter from the historic plane", "\u{10900}.txt", "\u2068\u{10900}.txt\u2069"],
    ["Japanese", "日本語.txt", "日本語.txt"],
    // The path carries the byte 0xE9 as U+EFE9; it shows as the replacement character.
    ["a byte that is not UTF-8", "caf\uEFE9.txt", "caf\uFFFD.txt"],
    ["two bytes that are not UTF-8", "\uEF80\uEFFF.txt", "\uFFFD\uFFFD.txt"],
  ])("%s: %s is shown as %s", (_what, name, shown) => {
    expect(shownText(name)).toBe(shown);
    expect(shownFileName(`/home/user/${name}`)).toBe(shown);
    expect(displayName(`/home/user/${name}`, "Untitled")).toBe(shown);
    // The folder is isolated as a whole, the isolate around "/home/" too.
    const isolated = shown.startsWith("\u2068");
    expect(shownFolder(`/home/${name}/notes.txt`)).toBe(
      isolated ? `\u2068/home/${shown.slice(1)}` : `/home/${shown}`,
    );
  });

  it("a title keeps its own order: the override shows and the program's name stays last", () => {
    expect(windowTitle(displayName("/tmp/invoice\u202Eexe.txt", "Untitled"), true)).toBe(
      "* invoice<U+202E>exe.txt — korvane",
    );
    expect(windowTitle(displayName("/tmp/שלום.txt", "Untitled"), false)).toBe(
      "\u2068שלום.txt\u2069 — korvane",
    );
  });

  it("a folder is cut to its last 40 characters before its controls are shown", () => {
    expect(shownFolder(`/${"x".repeat(39)}\u202E/f.txt`)).toBe(`${"x".repeat(39)}<U+202E>`);
  });
});

describe("the window title", () => {
  it.each([
    ["notes.txt", false, "notes.txt — korvane"],
    ["notes.txt", true, "* notes.txt — korvane"],
    ["Untitled", false, "Untitled — korvane"],
    ["Untitled", true, "* Untitled — korvane"],
    ["無題", false, "無題 — korvane"],
    ["無題", true, "* 無題 — korvane"],
  ])("%s, dirty %s: %s", (name, dirty, title) => {
    expect(windowTitle(name, dirty)).toBe(title);
  });
});
