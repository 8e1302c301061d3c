import { afterEach, describe, expect, it } from "vitest";

import { callCommand, type CommandName } from "./commands";
import { installFakeBridge } from "./testBridge";

afterEach(() => {
  delete window.webkit;
});

/** Calls `command` (with the arguments it needs) against a host that answers `answer`. */
function answered(command: CommandName, answer: unknown): Promise<unknown> {
  installFakeBridge(() => answer);
  switch (command) {
    case "read_file":
      return callCommand(command, { path: "/a.txt" });
    case "load_custom_theme":
      return callCommand(command, { filename: "a.json" });
    case "write_file":
      return callCommand(command, { path: "/a.txt", content: "x" });
    case "open_document":
      return callCommand(command, { path: "/a.txt" });
    case "read_opened_piece":
      return callCommand(command, { document: 4, index: 0 });
    case "save_document":
      return callCommand(command, { path: "/a.txt", version: 3, encoding: "Shift_JIS", lineEnding: "CRLF" });
    case "change_document":
      return callCommand(command, { base: 1, version: 2, changes: [[0, "x"]], cursor: 1 });
    case "save_settings":
      return callCommand(command, { settings: { theme: "dark" } });
    case "get_settings":
    case "get_config_dir":
    case "list_system_fonts":
    case "list_custom_themes":
    case "recover_document":
    case "take_start_file":
      return callCommand(command);
    default:
      throw new Error(`no arguments written for ${command}`);
  }
}

/** A draft shown again at start, as the host sends it. */
const openedAnswer = { pieces: 1, encoding: "EUC-JP", lineEnding: "CR", mixedLineEnds: false, document: 7 };

const restoredDraft = {
  kind: "draft",
  path: "/d/a.txt",
  text: "x",
  encoding: "Shift_JIS",
  lineEnding: "CRLF",
  cursor: 1,
  time: 5,
  diskChange: "changed",
};

describe("the answers the page takes", () => {
  it.each<[CommandName, unknown, unknown]>([
    ["read_file", "line 1\r\nline 2", "line 1\r\nline 2"],
    ["read_file", "", ""],
    [
      "open_document",
      {
        pieces: 3,
        encoding: "Shift_JIS",
        lineEnding: "CRLF",
        mixedLineEnds: true,
        document: 4,
        extra: 1,
      },
      { pieces: 3, encoding: "Shift_JIS", lineEnding: "CRLF", mixedLineEnds: true, document: 4 },
    ],
    // An empty file has no pieces.
    [
      "open_document",
      { pieces: 0, encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: 2 },
      { pieces: 0, encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: 2 },
    ],
    ["read_opened_piece", "line 1\r\nline 2\r", "line 1\r\nline 2\r"],
    [
      "open_document",
      {
        pieces: 1,
        encoding: "UTF-8",
        lineEnding: "LF",
        mixedLineEnds: false,
        document: 4,
        leftoverBackup: { path: "/d/.a.txt.korvane-9-0.backup", modified: 1767323045678 },
      },
      {
        pieces: 1,
        encoding: "UTF-8",
        lineEnding: "LF",
        mixedLineEnds: false,
        document: 4,
        leftoverBackup: { path: "/d/.a.txt.korvane-9-0.backup", modified: 1767323045678 },
      },
    ],
    // A copy named in a form the page does not know is passed over: the document still opens.
    [
      "open_document",
      {
        pieces: 1,
        encoding: "UTF-8",
        lineEnding: "LF",
        mixedLineEnds: false,
        document: 5,
        leftoverBackup: { path: 3 },
      },
      { pieces: 1, encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: 5 },
    ],
    ["save_document", null, null],
    ["save_document", { resend: true }, "resend"],
    ["change_document", null, null],
    ["change_document", { resend: true }, "resend"],
    [
      "save_document",
      { unencodable: { character: "😀", line: 3, column: 12 } },
      { character: "😀", line: 3, column: 12 },
    ],
    ["load_custom_theme", '{"version":1}', '{"version":1}'],
    ["get_config_dir", "/home/me/.config/com.korvane.app", "/home/me/.config/com.korvane.app"],
    ["list_system_fonts", ["Mono", "Sans"], ["Mono", "Sans"]],
    ["list_system_fonts", ["Mono", 3, null, "Sans"], ["Mono", "Sans"]],
    ["list_custom_themes", [], []],
    ["recover_document", null, null],
    [
      "recover_document",
      { path: null, text: "draft", encoding: "EUC-JP", lineEnding: "CR", cursor: 2, version: 9, extra: 1 },
      { path: null, text: "draft", encoding: "EUC-JP", lineEnding: "CR", cursor: 2, version: 9 },
    ],
    ["take_start_file", null, null],
    ["take_start_file", { path: "/d/a.txt", kind: "file" }, { path: "/d/a.txt", kind: "file" }],
    // A file the host read ahead carries what opening it answered.
    [
      "take_start_file",
      { path: "/d/a.txt", kind: "file", opened: { ...openedAnswer, extra: 1 } },
      { path: "/d/a.txt", kind: "file", opened: openedAnswer },
    ],
    [
      "take_start_file",
      { path: "/d/f", kind: "file", openError: "Is a folder" },
      { path: "/d/f", kind: "file", openError: "Is a folder" },
    ],
    // Only a file is read ahead.
    [
      "take_start_file",
      { path: "/d/n.md", kind: "new", opened: openedAnswer },
      { path: "/d/n.md", kind: "new" },
    ],
    ["take_start_file", { path: "/d/new.md", kind: "new", extra: 1 }, { path: "/d/new.md", kind: "new" }],
    [
      "take_start_file",
      { path: "/x/a.md", kind: "missing-folder" },
      { path: "/x/a.md", kind: "missing-folder" },
    ],
    ["take_start_file", { ...restoredDraft, extra: 1 }, restoredDraft],
    // The settings rules read the stored record field by field, whatever came.
    ["get_settings", { theme: 5, fontSize: "big" }, { theme: 5, fontSize: "big" }],
    ["get_settings", null, null],
    ["save_settings", null, null],
    ["save_settings", { keptUnreadableAs: "settings.json.broken" }, "settings.json.broken"],
    // A command that only does something answers nothing the page uses.
    ["write_file", null, undefined],
    ["write_file", "unexpected", undefined],
  ])("%s answering %j gives %j", async (command, answer, taken) => {
    await expect(answered(command, answer)).resolves.toStrictEqual(taken);
  });
});

describe("the answers the page refuses", () => {
  it.each<[CommandName, unknown, string]>([
    ["read_file", 5, "the answer to read_file is of type number, not text"],
    ["read_file", null, "the answer to read_file is null, not text"],
    ...[
      { pieces: 1, encoding: "Latin-9", lineEnding: "LF", mixedLineEnds: false, document: 1 },
      { pieces: 1, encoding: "UTF-8", lineEnding: "\n", mixedLineEnds: false, document: 1 },
      { pieces: 1, encoding: "UTF-8", lineEnding: "LF", document: 1 },
      { encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: 1 },
      { pieces: 1, encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: "1" },
      { pieces: -1, encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: 1 },
      { pieces: 1.5, encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: 1 },
      // A whole text is no longer taken in place of its pieces.
      { text: "a", encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false, document: 1 },
    ].map((answer): [CommandName, unknown, string] => [
      "open_document",
      answer,
      "the answer to open_document is of type object, not an opened document",
    ]),
    ["open_document", "text", "the answer to open_document is of type string, not an opened document"],
    [
      "take_start_file",
      { path: "/d/a.txt", kind: "file", opened: { ...openedAnswer, pieces: "1" } },
      "the answer to take_start_file is of type object, not an opened document",
    ],
    ["read_opened_piece", ["a"], "the answer to read_opened_piece is an array, not text"],
    ["read_opened_piece", null, "the answer to read_opened_piece is null, not text"],
    ...[
      { unencodable: { character: "é", line: 1 } },
      { unencodable: null },
      {},
      { resend: 1 },
      { changedOnDisk: "yes" },
    ].map((answer): [CommandName, unknown, string] => [
      "save_document",
      answer,
      "the answer to save_document is of type object, not null, a resend, an unencodable character or a change on disk",
    ]),
    [
      "save_settings",
      { keptUnreadableAs: 1 },
      "the answer to save_settings is of type object, not null or the name of a kept copy",
    ],
    [
      "change_document",
      { resend: false },
      "the answer to change_document is of type object, not null or a resend",
    ],
    ["load_custom_theme", { version: 1 }, "the answer to load_custom_theme is of type object, not text"],
    ["get_config_dir", ["/home"], "the answer to get_config_dir is an array, not text"],
    ["list_system_fonts", "Mono", "the answer to list_system_fonts is of type string, not a list"],
    ["list_custom_themes", null, "the answer to list_custom_themes is null, not a list"],
    [
      "recover_document",
      "rescued",
      "the answer to recover_document is of type string, not a recovered document or null",
    ],
    ...[
      { path: 3, text: "x", encoding: "UTF-8", lineEnding: "LF", cursor: 0, version: 1 },
      { path: null, text: "x", encoding: "UTF-8", lineEnding: "LF", cursor: 0 },
      { path: null, text: "x", encoding: "UTF-8", lineEnding: "LF", cursor: 0.5, version: 1 },
      { path: null, encoding: "UTF-8", lineEnding: "LF", cursor: 0, version: 1 },
    ].map((answer): [CommandName, unknown, string] => [
      "recover_document",
      answer,
      "the answer to recover_document is of type object, not a recovered document or null",
    ]),
    [
      "take_start_file",
      "/d/a.txt",
      "the answer to take_start_file is of type string, not a start file or null",
    ],
    [
      "take_start_file",
      { path: "/d/a.txt", kind: "folder" },
      "the answer to take_start_file is of type object, not a start file or null",
    ],
    [
      "take_start_file",
      { path: null, kind: "new" },
      "the answer to take_start_file is of type object, not a start file or null",
    ],
    ...[{ diskChange: "moved" }, { diskChange: undefined }, { cursor: "1" }].map(
      (change): [CommandName, unknown, string] => [
        "take_start_file",
        { ...restoredDraft, ...change },
        "the answer to take_start_file is of type object, not a start file or null",
      ],
    ),
  ])("%s answering %j rejects", async (command, answer, reason) => {
    await expect(answered(command, answer)).rejects.toBe(reason);
  });
});

describe("a call", () => {
  it("sends the command's name with its arguments, and none for a command that takes none", async () => {
    const calls = installFakeBridge();
    await callCommand("change_document", { base: 1, version: 2, changes: [3, [1, "a", ""]], cursor: 4 });
    await callCommand("save_custom_theme", { filename: "a.json", content: "{}" });
    await callCommand("recover_document");
    expect(calls).toEqual([
      { cmd: "change_document", args: { base: 1, version: 2, changes: [3, [1, "a", ""]], cursor: 4 } },
      { cmd: "save_custom_theme", args: { filename: "a.json", content: "{}" } },
      { cmd: "recover_document", args: {} },
    ]);
  });

  it("rejects with the command's own error text when the command fails", async () => {
    installFakeBridge(() => {
      throw new Error("No such file or directory (os error 2)");
    });
    await expect(callCommand("read_file", { path: "/missing" })).rejects.toBe(
      "No such file or directory (os error 2)",
    );
  });
});
