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
    case "save_document":
      return callCommand(command, {
        path: "/a.txt",
        content: "x",
        encoding: "Shift_JIS",
        lineEnding: "CRLF",
      });
    case "get_settings":
    case "get_config_dir":
    case "list_system_fonts":
    case "list_custom_themes":
    case "recover_unsaved_text":
    case "forget_unsaved_text":
    case "take_start_file":
      return callCommand(command);
    default:
      throw new Error(`no arguments written for ${command}`);
  }
}

describe("the answers the page takes", () => {
  it.each<[CommandName, unknown, unknown]>([
    ["read_file", "line 1\r\nline 2", "line 1\r\nline 2"],
    ["read_file", "", ""],
    [
      "open_document",
      { text: "a\r\nb\n", encoding: "Shift_JIS", lineEnding: "CRLF", mixedLineEnds: true, extra: 1 },
      { text: "a\r\nb\n", encoding: "Shift_JIS", lineEnding: "CRLF", mixedLineEnds: true },
    ],
    ["save_document", null, null],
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
    ["recover_unsaved_text", null, null],
    ["recover_unsaved_text", { path: null, content: "draft" }, { path: null, content: "draft" }],
    ["recover_unsaved_text", { path: "/d/a.txt", content: "", extra: 1 }, { path: "/d/a.txt", content: "" }],
    ["take_start_file", null, null],
    ["take_start_file", { path: "/d/a.txt", kind: "file" }, { path: "/d/a.txt", kind: "file" }],
    ["take_start_file", { path: "/d/new.md", kind: "new", extra: 1 }, { path: "/d/new.md", kind: "new" }],
    [
      "take_start_file",
      { path: "/x/a.md", kind: "missing-folder" },
      { path: "/x/a.md", kind: "missing-folder" },
    ],
    // The settings rules read the stored record field by field, whatever came.
    ["get_settings", { theme: 5, fontSize: "big" }, { theme: 5, fontSize: "big" }],
    ["get_settings", null, null],
    // A command that only does something answers nothing the page uses.
    ["write_file", null, undefined],
    ["write_file", "unexpected", undefined],
    ["forget_unsaved_text", null, undefined],
  ])("%s answering %j gives %j", async (command, answer, taken) => {
    await expect(answered(command, answer)).resolves.toStrictEqual(taken);
  });
});

describe("the answers the page refuses", () => {
  it.each<[CommandName, unknown, string]>([
    ["read_file", 5, "the answer to read_file is of type number, not text"],
    ["read_file", null, "the answer to read_file is null, not text"],
    ...[
      { text: "a", encoding: "Latin-9", lineEnding: "LF", mixedLineEnds: false },
      { text: "a", encoding: "UTF-8", lineEnding: "\n", mixedLineEnds: false },
      { text: "a", encoding: "UTF-8", lineEnding: "LF" },
      { encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false },
    ].map((answer): [CommandName, unknown, string] => [
      "open_document",
      answer,
      "the answer to open_document is of type object, not an opened document",
    ]),
    ["open_document", "text", "the answer to open_document is of type string, not an opened document"],
    ...[{ unencodable: { character: "é", line: 1 } }, { unencodable: null }, {}].map(
      (answer): [CommandName, unknown, string] => [
        "save_document",
        answer,
        "the answer to save_document is of type object, not null or an unencodable character",
      ],
    ),
    ["load_custom_theme", { version: 1 }, "the answer to load_custom_theme is of type object, not text"],
    ["get_config_dir", ["/home"], "the answer to get_config_dir is an array, not text"],
    ["list_system_fonts", "Mono", "the answer to list_system_fonts is of type string, not a list"],
    ["list_custom_themes", null, "the answer to list_custom_themes is null, not a list"],
    [
      "recover_unsaved_text",
      "rescued",
      "the answer to recover_unsaved_text is of type string, not a kept document or null",
    ],
    [
      "recover_unsaved_text",
      { path: 3, content: "x" },
      "the answer to recover_unsaved_text is of type object, not a kept document or null",
    ],
    [
      "recover_unsaved_text",
      { path: null },
      "the answer to recover_unsaved_text is of type object, not a kept document or null",
    ],
    [
      "recover_unsaved_text",
      ["/d/a.txt", "x"],
      "the answer to recover_unsaved_text is an array, not a kept document or null",
    ],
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
  ])("%s answering %j rejects", async (command, answer, reason) => {
    await expect(answered(command, answer)).rejects.toBe(reason);
  });
});

describe("a call", () => {
  it("sends the command's name with its arguments, and none for a command that takes none", async () => {
    const calls = installFakeBridge();
    await callCommand("keep_unsaved_text", {
      path: null,
      content: "draft",
      encoding: "UTF-8",
      lineEnding: "LF",
    });
    await callCommand("save_custom_theme", { filename: "a.json", content: "{}" });
    await callCommand("recover_unsaved_text");
    expect(calls).toEqual([
      {
        cmd: "keep_unsaved_text",
        args: { path: null, content: "draft", encoding: "UTF-8", lineEnding: "LF" },
      },
      { cmd: "save_custom_theme", args: { filename: "a.json", content: "{}" } },
      { cmd: "recover_unsaved_text", args: {} },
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
