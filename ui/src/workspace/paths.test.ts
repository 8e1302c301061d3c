import { describe, expect, it } from "vitest";

import { displayName, fileName, shownFolder, windowTitle, withRecentFile } from "./paths";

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
