import { beforeEach, describe, expect, it } from "vitest";

import {
  ask,
  choose,
  message,
  open,
  openWithEncoding,
  save,
  shapeFilters,
  type DialogFilter,
} from "./dialogs";
import { installFakeBridge, type BridgeCall } from "./testBridge";

describe("filter shaping", () => {
  it.each<[string, DialogFilter[], DialogFilter[]]>([
    [
      "keeps names and order",
      [
        { name: "B", extensions: ["b"] },
        { name: "A", extensions: ["a"] },
      ],
      [
        { name: "B", extensions: ["b"] },
        { name: "A", extensions: ["a"] },
      ],
    ],
    [
      "strips dots and globs",
      [{ name: "Markdown", extensions: ["*.md", ".markdown", "txt"] }],
      [{ name: "Markdown", extensions: ["md", "markdown", "txt"] }],
    ],
    [
      "keeps the any-file entry",
      [{ name: "All files", extensions: ["*", "*.*"] }],
      [{ name: "All files", extensions: ["*", "*"] }],
    ],
    [
      "drops empty extensions",
      [{ name: "Odd", extensions: ["", " ", "json"] }],
      [{ name: "Odd", extensions: ["json"] }],
    ],
  ])("%s", (_name, given, shaped) => {
    expect(shapeFilters(given)).toEqual(shaped);
  });

  it("gives an empty list when no filters are given", () => {
    expect(shapeFilters()).toEqual([]);
  });
});

describe("question with named buttons", () => {
  const buttons = [
    { choice: "discard", label: "Do_n't Save" },
    { choice: "cancel", label: "_Cancel" },
    { choice: "save", label: "_Save" },
  ] as const;

  it.each<[unknown, string]>([
    [0, "discard"],
    [2, "save"],
    [1, "cancel"],
    [3, "cancel"],
    [-1, "cancel"],
    [null, "cancel"],
    ["2", "cancel"],
  ])("the shell's answer %j means %s", async (native, expected) => {
    installFakeBridge(() => native);
    await expect(choose("Save?", [...buttons], { cancel: "cancel", preferred: "save" })).resolves.toBe(
      expected,
    );
  });

  it("sends the labels in order, the safe button and the one Return presses by their index", async () => {
    const calls = installFakeBridge(() => 1);
    await choose("Save?", [...buttons], {
      title: "korvane",
      kind: "warning",
      cancel: "cancel",
      preferred: "save",
    });
    await choose("Save?", [...buttons], { cancel: "cancel" });
    expect(calls.map((call) => call.args)).toEqual([
      {
        message: "Save?",
        title: "korvane",
        kind: "warning",
        buttons: ["Do_n't Save", "_Cancel", "_Save"],
        cancel: 1,
        default: 2,
      },
      {
        message: "Save?",
        title: null,
        kind: "info",
        buttons: ["Do_n't Save", "_Cancel", "_Save"],
        cancel: 1,
        default: 1,
      },
    ]);
    expect(calls[0]?.cmd).toBe("shell:dialog.choose");
  });
});

describe("question box", () => {
  it.each<[unknown, boolean]>([
    [true, true],
    [false, false],
    [null, false],
    ["yes", false],
  ])("the shell's answer %j means %s", async (native, expected) => {
    const calls = installFakeBridge(() => native);
    await expect(ask("Save changes?", { title: "korvane", kind: "warning" })).resolves.toBe(expected);
    expect(calls).toEqual([
      { cmd: "shell:dialog.ask", args: { message: "Save changes?", title: "korvane", kind: "warning" } },
    ]);
  });

  it("is an information box without a title unless told otherwise", async () => {
    const calls = installFakeBridge(() => true);
    await ask("Update now?");
    expect(calls[0]?.args).toEqual({ message: "Update now?", title: null, kind: "info" });
  });
});

describe("message box", () => {
  it("returns before the box is dismissed and ignores a failure to show it", async () => {
    let release: (value: unknown) => void = () => undefined;
    const calls = installFakeBridge((call) =>
      call.cmd === "shell:dialog.message" ? new Promise((resolve) => (release = resolve)) : null,
    );
    expect(message("Could not save")).toBeUndefined();
    await Promise.resolve();
    expect(calls).toEqual([{ cmd: "shell:dialog.message", args: { message: "Could not save" } }]);
    release(null);

    installFakeBridge(() => {
      throw new Error("no display");
    });
    expect(() => message("again")).not.toThrow();
  });
});

describe("file dialogs", () => {
  let calls: BridgeCall[];
  beforeEach(() => {
    calls = installFakeBridge(() => "/tmp/notes.md");
  });

  it("open sends the shaped filters in order and answers the chosen path", async () => {
    const filters = [
      { name: "Text", extensions: ["*.txt"] },
      { name: "All files", extensions: ["*"] },
    ];
    await expect(open({ filters })).resolves.toBe("/tmp/notes.md");
    expect(calls).toEqual([
      {
        cmd: "shell:dialog.open",
        args: {
          filters: [
            { name: "Text", extensions: ["txt"] },
            { name: "All files", extensions: ["*"] },
          ],
        },
      },
    ]);
  });

  it("open with an encoding choice sends the choice and answers the path with the chosen encoding", async () => {
    const choice = {
      label: "Encoding:",
      detected: "Automatically detected",
      encodings: ["UTF-8", "Shift_JIS"],
    };
    installFakeBridge(() => ({ path: "/tmp/short.txt", encoding: "Shift_JIS" }));
    await expect(openWithEncoding({}, choice)).resolves.toEqual({
      path: "/tmp/short.txt",
      encoding: "Shift_JIS",
    });
    const detected = installFakeBridge(() => ({ path: "/tmp/short.txt", encoding: null }));
    await expect(
      openWithEncoding({ filters: [{ name: "Text", extensions: [".txt"] }] }, choice),
    ).resolves.toEqual({
      path: "/tmp/short.txt",
      encoding: null,
    });
    expect(detected).toEqual([
      {
        cmd: "shell:dialog.open_with_encoding",
        args: {
          filters: [{ name: "Text", extensions: ["txt"] }],
          label: "Encoding:",
          automatic: "Automatically detected",
          encodings: ["UTF-8", "Shift_JIS"],
        },
      },
    ]);
    installFakeBridge(() => null);
    await expect(openWithEncoding({}, choice)).resolves.toBeNull();
  });

  it("save sends the default path, or null when there is none", async () => {
    await save({
      filters: [{ name: "Theme", extensions: ["json"] }],
      defaultPath: "dark.korvane-theme.json",
    });
    await save();
    expect(calls.map((call) => call.args)).toEqual([
      { filters: [{ name: "Theme", extensions: ["json"] }], default_path: "dark.korvane-theme.json" },
      { filters: [], default_path: null },
    ]);
  });

  it.each(["open", "save"] as const)("%s answers null when the dialog was cancelled", async (kind) => {
    installFakeBridge(() => null);
    await expect(kind === "open" ? open() : save()).resolves.toBeNull();
  });
});
