import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { setLocale } from "../i18n/locale";
import { installFakeBridge, settle, type BridgeCall } from "../shell/testBridge";
import { ThemeEditorModel } from "./themeEditor.svelte";
import { themeFileName } from "./themeFileName";
import { builtInTheme, defaultTheme, type ThemeRecord } from "./themes";

const fixture = readFileSync(join(__dirname, "fixtures/nord-frost.korvane-theme.json"), "utf8");
const nord = builtInTheme("nord")!;
const dracula = builtInTheme("dracula")!;

let calls: BridgeCall[];
/** The theme store and the user's disk as the fake native side holds them. */
let store: Map<string, string>;
let disk: Map<string, string>;
let answers: { ask: boolean; save: string | null; open: string | null; fonts: unknown };
let reported: ThemeRecord[];

beforeEach(() => {
  setLocale("en");
  store = new Map();
  disk = new Map();
  answers = { ask: true, save: null, open: null, fonts: ["JetBrains Mono", "Noto Sans Mono CJK JP"] };
  reported = [];
  calls = installFakeBridge((call) => {
    const name = call.args.filename as string;
    if (call.cmd === "save_custom_theme" || call.cmd === "export_theme_file") beyondBound(call.args.content);
    switch (call.cmd) {
      case "list_custom_themes":
        return [...store.keys()].sort();
      case "list_system_fonts":
        return answers.fonts;
      case "save_custom_theme":
        if (name.includes("/")) throw new Error("Invalid filename");
        store.set(name, call.args.content as string);
        return null;
      case "load_custom_theme":
        if (!store.has(name)) throw new Error("No such file or directory (os error 2)");
        return beyondBound(store.get(name));
      case "delete_custom_theme":
        store.delete(name);
        return null;
      case "export_theme_file":
        disk.set(call.args.path as string, call.args.content as string);
        return null;
      case "import_theme_file":
        if (!disk.has(call.args.path as string)) throw new Error("No such file or directory (os error 2)");
        return beyondBound(disk.get(call.args.path as string));
      case "shell:dialog.ask":
        return answers.ask;
      case "shell:dialog.save":
        return answers.save;
      case "shell:dialog.open":
        return answers.open;
      default:
        return null;
    }
  });
});

afterEach(() => setLocale("en"));

/** The host's one bound for theme files, on every way a file crosses: a refusal past it. */
const themeFileBound = 1024 * 1024;
const tooLarge = "File too large to open (more than 1 MiB)";
function beyondBound(content: unknown): unknown {
  if (new TextEncoder().encode(content as string).length > themeFileBound) throw new Error(tooLarge);
  return content;
}

function editorOn(current: ThemeRecord): ThemeEditorModel {
  return new ThemeEditorModel(current, (theme) => reported.push(theme));
}

const last = () => reported.at(-1)!;
const backgrounds = (theme: ThemeRecord) => [
  theme.colors.editorBg,
  theme.colors.toolbarBg,
  theme.colors.statusbarBg,
];
const callsOf = (cmd: string) => calls.filter((call) => call.cmd === cmd);

describe("the working theme", () => {
  it("starts as a copy of the window's theme with its name, effect none and opacity 100", () => {
    const editor = editorOn(nord);
    expect(editor.working).toEqual(nord);
    expect(editor.working).not.toBe(nord);
    expect([editor.name, editor.effect, editor.opacity]).toEqual(["Nord", "none", 100]);
    expect(reported).toEqual([]);
  });

  it("takes a base theme as a copy under the id custom, with its name, and reports it", () => {
    const editor = editorOn(defaultTheme);
    editor.chooseEffect("acrylic");
    editor.chooseBase(nord);
    expect(last()).toEqual({ ...nord, id: "custom" });
    expect([editor.name, editor.effect, editor.opacity]).toEqual(["Nord", "none", 100]);
    expect(Object.isFrozen(last().colors)).toBe(false);
  });

  it.each([
    ["after a base was chosen, back to dark", nord, true, "korvane Dark (Catppuccin Mocha)", defaultTheme],
    ["fresh on nord, back to Nord", nord, false, "Nord", nord],
    [
      "on a custom theme, back to dark",
      { ...nord, id: "custom" },
      false,
      "korvane Dark (Catppuccin Mocha)",
      defaultTheme,
    ],
  ])("resets %s", (_, start, baseFirst, name, builtIn) => {
    const editor = editorOn(start);
    if (baseFirst) editor.chooseBase(dracula);
    editor.reset(baseFirst ? last() : start);
    expect(last()).toEqual({ ...builtIn, id: "custom" });
    expect(editor.name).toBe(name);
  });

  it.each([
    ["Frost from the default state", (e: ThemeRecord) => e, ["acrylic"], 80, "cc"],
    ["Frost, then None", (e: ThemeRecord) => e, ["acrylic", "none"], 100, "ff"],
    ["Frost, then the slider at 35", (e: ThemeRecord) => e, ["acrylic", 35], 35, "59"],
    ["Frost, the slider at 100", (e: ThemeRecord) => e, ["acrylic", 100], 100, "ff"],
    ["None on an opaque theme", (e: ThemeRecord) => e, ["none"], 100, null],
  ] as const)("gives the backgrounds' alpha for %s", (_, __, steps, opacity, alpha) => {
    const editor = editorOn(defaultTheme);
    for (const step of steps) {
      if (typeof step === "number") editor.setOpacity(step);
      else editor.chooseEffect(step);
    }
    expect(editor.opacity).toBe(opacity);
    if (alpha === null) {
      expect(reported).toEqual([]);
      return;
    }
    expect(backgrounds(last())).toEqual(["#1e1e2e", "#181825", "#11111b"].map((color) => color + alpha));
    expect(last().colors.editorFg).toBe("#cdd6f4");
  });

  it("keeps the alpha when the picker moves, and takes the picker's digits as they are otherwise", () => {
    const editor = editorOn({ ...defaultTheme, colors: { ...defaultTheme.colors, editorBg: "#1e1e2ecc" } });
    editor.pickColor("editorBg", "#102030");
    expect(last().colors.editorBg).toBe("#102030cc");
    editor.pickColor("editorFg", "#aabbcc");
    expect(last().colors.editorFg).toBe("#aabbcc");
  });

  it.each([
    ["#ABCDEF", "#ABCDEF", true],
    ["#abcdef80", "#abcdef80", true],
    ["#abc", "#cdd6f4", false],
    ["abcdef", "#cdd6f4", false],
    ["#abcdefg", "#cdd6f4", false],
    ["url(x)", "#cdd6f4", false],
  ])("commits the hex field %j: the field shows %j afterwards", (typed, shown, taken) => {
    const editor = editorOn(defaultTheme);
    expect(editor.commitHex("editorFg", typed)).toBe(shown);
    expect(editor.working.colors.editorFg).toBe(shown);
    expect(reported.length).toBe(taken ? 1 : 0);
  });

  it("never changes the record it was given or one it reported", () => {
    const start = structuredClone(nord);
    const editor = editorOn(start);
    editor.setColor("editorFg", "#000000");
    const first = last();
    editor.setOpacity(50);
    expect(start).toEqual(nord);
    expect(first.colors.editorBg).toBe("#2e3440");
  });

  it("follows a theme chosen elsewhere, reporting nothing, also a built-in of the id it edited", () => {
    const editor = editorOn(nord);
    editor.setColor("editorFg", "#000000");
    editor.chooseEffect("acrylic");
    editor.follow(last());
    expect(editor.effect).toBe("acrylic");
    const count = reported.length;
    editor.follow(nord);
    expect(editor.working).toEqual(nord);
    expect([editor.name, editor.effect, editor.opacity]).toEqual(["Nord", "none", 100]);
    editor.follow(dracula);
    expect(editor.name).toBe("Dracula");
    expect(reported.length).toBe(count);
  });
});

describe("theme files", () => {
  it("saves under the placeholder name when the field is empty, with the id custom, and lists it", async () => {
    const editor = editorOn(nord);
    editor.name = "   ";
    await editor.save();
    expect([...store.keys()]).toEqual(["My Theme.korvane-theme.json"]);
    const saved = JSON.parse(store.get("My Theme.korvane-theme.json")!);
    expect(saved).toEqual({ version: 1, theme: { ...nord, id: "custom", name: "My Theme" } });
    expect(editor.success).toEqual({ key: "theme.saveSuccess", params: { name: "My Theme" } });
    expect(editor.savedThemes).toEqual(["My Theme.korvane-theme.json"]);
  });

  it("takes the Japanese placeholder in Japanese", async () => {
    setLocale("ja");
    const editor = editorOn(nord);
    editor.name = "";
    await editor.save();
    expect([...store.keys()]).toEqual(["マイテーマ.korvane-theme.json"]);
  });

  it("saves a Japanese name as the file's name and keeps the name as written", async () => {
    const editor = editorOn(nord);
    editor.name = " 夜のテーマ 🌙 ";
    await editor.save();
    expect([...store.keys()]).toEqual(["夜のテーマ __.korvane-theme.json"]);
    expect(JSON.parse(store.get("夜のテーマ __.korvane-theme.json")!).theme.name).toBe("夜のテーマ 🌙");
  });

  /** Saves the working theme under `name` as the Save button does. */
  async function saveAs(editor: ThemeEditorModel, name: string): Promise<void> {
    editor.name = name;
    await editor.save();
  }

  const storedName = (fileName: string) => JSON.parse(store.get(fileName)!).theme.name as string;

  it.each<[string, string, string | null]>([
    ["Ocean", "Ocean", null],
    ["Ocean?", "Ocean!", "Ocean?"],
    ["바다", "하늘", "바다"],
    ["Café", "Cafè", "Café"],
  ])(
    "saving over %j under %j asks first only when the file holds another theme",
    async (before, now, named) => {
      const editor = editorOn(nord);
      await saveAs(editor, before);
      const [fileName] = [...store.keys()];
      expect(fileName).toBe(themeFileName(now));
      await saveAs(editor, now);
      expect(callsOf("shell:dialog.ask").map((call) => call.args)).toEqual(
        named === null
          ? []
          : [
              {
                message: `A saved theme named "${named}" uses the same file. Replace it?`,
                title: "korvane",
                kind: "warning",
              },
            ],
      );
      expect(storedName(fileName!)).toBe(now);
      expect(editor.success).toEqual({ key: "theme.saveSuccess", params: { name: now } });
    },
  );

  it("writes nothing when the user says No to replacing another theme's file", async () => {
    const editor = editorOn(nord);
    await saveAs(editor, "Ocean?");
    const before = store.get("Ocean_.korvane-theme.json");
    answers.ask = false;
    editor.setColor("editorBg", "#123456");
    await saveAs(editor, "Ocean!");
    expect(callsOf("shell:dialog.ask")).toHaveLength(1);
    expect(callsOf("save_custom_theme")).toHaveLength(1);
    expect(store.get("Ocean_.korvane-theme.json")).toBe(before);
    expect([editor.success, editor.error]).toEqual([null, null]);
  });

  it("asks before replacing a listed file that holds no readable theme, naming it as the list does", async () => {
    store.set("Ocean_.korvane-theme.json", "{ not a theme");
    store.set("Sea_.korvane-theme.json", "x".repeat(themeFileBound + 1));
    const editor = editorOn(nord);
    await editor.refreshSaved();
    answers.ask = false;
    await saveAs(editor, "Ocean!");
    await saveAs(editor, "Sea?");
    expect(callsOf("shell:dialog.ask").map((call) => call.args.message)).toEqual([
      'A saved theme named "Ocean_" uses the same file. Replace it?',
      'A saved theme named "Sea_" uses the same file. Replace it?',
    ]);
    expect(callsOf("save_custom_theme")).toEqual([]);
    expect(store.get("Ocean_.korvane-theme.json")).toBe("{ not a theme");
  });

  it("shows a failed save with the store's text, clears the last messages and lists nothing new", async () => {
    const editor = editorOn(nord);
    editor.success = { key: "theme.importSuccess" };
    editor.error = { key: "theme.importInvalid" };
    calls.length = 0;
    installFakeBridge((call) => {
      calls.push(call);
      if (call.cmd === "save_custom_theme") throw new Error("Permission denied (os error 13)");
      return null;
    });
    await editor.save();
    expect(editor.success).toBeNull();
    expect(editor.error).toEqual({
      key: "theme.saveError",
      params: { error: "Permission denied (os error 13)" },
    });
    expect(callsOf("list_custom_themes")).toEqual([]);
  });

  it("exports with the working id and the working name when the field is empty; Save writes custom", async () => {
    const editor = editorOn(nord);
    editor.setColor("editorFg", "#ffffff");
    editor.name = "";
    answers.save = "/home/mika/nord.json";
    await editor.exportTheme();
    expect(callsOf("shell:dialog.save")[0]!.args).toEqual({
      filters: [{ name: "korvane Theme", extensions: ["json"] }],
      default_path: "Nord.korvane-theme.json",
    });
    const exported = JSON.parse(disk.get("/home/mika/nord.json")!).theme;
    expect([exported.id, exported.name, exported.colors.editorFg]).toEqual(["nord", "Nord", "#ffffff"]);
    editor.name = "Nord";
    await editor.save();
    expect(JSON.parse(store.get("Nord.korvane-theme.json")!).theme.id).toBe("custom");
    expect(editor.error).toBeNull();
  });

  it("suggests an export name without path separators, and stops quietly when the dialog is cancelled", async () => {
    const editor = editorOn(nord);
    editor.name = "a/b\\c";
    await editor.exportTheme();
    expect(callsOf("shell:dialog.save")[0]!.args.default_path).toBe("a_b_c.korvane-theme.json");
    expect(callsOf("export_theme_file")).toEqual([]);
    expect([editor.success, editor.error]).toEqual([null, null]);
  });

  it("imports a theme file: it becomes the working theme unchanged, reported, with a message", async () => {
    disk.set("/tmp/frost.json", fixture);
    answers.open = "/tmp/frost.json";
    const editor = editorOn(nord);
    await editor.importTheme();
    expect(callsOf("shell:dialog.open")[0]!.args).toEqual({
      filters: [{ name: "korvane Theme", extensions: ["json"] }],
    });
    expect(last()).toEqual(JSON.parse(fixture).theme);
    expect(editor.name).toBe('北欧 "Nord" テーマ');
    expect(editor.success).toEqual({ key: "theme.importSuccess", params: { name: '北欧 "Nord" テーマ' } });
  });

  const broken: [string, string, string][] = [
    ["the version as the text 1", fixture.replace('"version": 1', '"version": "1"'), "invalid"],
    ["no theme", '{ "version": 1 }', "invalid"],
    ["a colour missing", fixture.replace('"editorFg": "#d8dee9",', ""), "invalid"],
    ["a colour url(x)", fixture.replace('"#d8dee9"', '"url(x)"'), "invalid"],
    ["text that is not JSON", "{ nope", "unparsable"],
  ];

  it.each(broken)("refuses to import a file with %s and changes nothing", async (_, text, kind) => {
    disk.set("/tmp/bad.json", text);
    answers.open = "/tmp/bad.json";
    const editor = editorOn(nord);
    editor.success = { key: "theme.saveSuccess", params: { name: "Earlier" } };
    await editor.importTheme();
    expect(reported).toEqual([]);
    expect(editor.working).toEqual(nord);
    expect(editor.success).toEqual({ key: "theme.saveSuccess", params: { name: "Earlier" } });
    if (kind === "invalid") expect(editor.error).toEqual({ key: "theme.importInvalid" });
    else expect(editor.error?.key).toBe("theme.importError");
  });

  it("shows a failed import read with its text and stops quietly on a cancelled dialog", async () => {
    const editor = editorOn(nord);
    await editor.importTheme();
    expect([editor.error, callsOf("import_theme_file").length]).toEqual([null, 0]);
    answers.open = "/tmp/gone.json";
    await editor.importTheme();
    expect(editor.error).toEqual({
      key: "theme.importError",
      params: { error: "No such file or directory (os error 2)" },
    });
  });

  // A name of 400,000 three-byte characters makes a file of more than 1 MiB.
  const hugeName = "名".repeat(400_000);
  const crossings: [string, (editor: ThemeEditorModel) => Promise<void>, string][] = [
    ["an import", (editor) => editor.importTheme(), "theme.importError"],
    ["a load", (editor) => editor.load("Huge.korvane-theme.json"), "theme.loadError"],
    ["a save", (editor) => editor.save(), "theme.saveError"],
    ["an export", (editor) => editor.exportTheme(), "theme.saveError"],
  ];

  it.each(crossings)("shows the host's refusal of a theme file past 1 MiB on %s", async (_, cross, key) => {
    const huge = fixture.replace('北欧 \\"Nord\\" テーマ', hugeName);
    disk.set("/tmp/huge.json", huge);
    store.set("Huge.korvane-theme.json", huge);
    answers.open = "/tmp/huge.json";
    answers.save = "/tmp/exported.json";
    const editor = editorOn(nord);
    editor.name = hugeName;
    await cross(editor);
    expect([editor.error, editor.success, reported]).toEqual([
      { key, params: { error: tooLarge } },
      null,
      [],
    ]);
    expect(disk.has("/tmp/exported.json")).toBe(false);
    expect(callsOf("list_custom_themes")).toEqual([]);
  });

  it.each(broken)("passes over a saved file with %s when loading it", async (_, text, kind) => {
    store.set("Bad.korvane-theme.json", text);
    const editor = editorOn(nord);
    await editor.load("Bad.korvane-theme.json");
    expect(reported).toEqual([]);
    if (kind === "invalid") expect(editor.error).toBeNull();
    else expect(editor.error?.key).toBe("theme.loadError");
  });

  it("loads a saved theme with its own id, leaving effect and opacity as they are", async () => {
    store.set("Frost.korvane-theme.json", fixture);
    const editor = editorOn(nord);
    editor.chooseEffect("acrylic");
    await editor.load("Frost.korvane-theme.json");
    expect(last()).toEqual(JSON.parse(fixture).theme);
    expect([editor.effect, editor.opacity, editor.success]).toEqual(["acrylic", 80, null]);
    await editor.load("Gone.korvane-theme.json");
    expect(editor.error).toEqual({
      key: "theme.loadError",
      params: { error: "No such file or directory (os error 2)" },
    });
  });

  it("leaves the window's theme alone when a load ends after the panel went away", async () => {
    let answer: (text: string) => void = () => undefined;
    installFakeBridge((call) =>
      call.cmd === "load_custom_theme" ? new Promise<string>((resolve) => (answer = resolve)) : null,
    );
    const editor = editorOn(nord);
    const loading = editor.load("Frost.korvane-theme.json");
    await settle();
    editor.close();
    answer(fixture);
    await loading;
    expect(reported).toEqual([]);
  });

  it("asks before deleting, naming the whole file; No keeps the file", async () => {
    store.set("Work.korvane-theme.json", fixture);
    const editor = editorOn(nord);
    answers.ask = false;
    await editor.remove("Work.korvane-theme.json");
    expect(callsOf("shell:dialog.ask")[0]!.args).toEqual({
      message: 'Delete "Work.korvane-theme.json"?',
      title: "korvane",
      kind: "warning",
    });
    expect([...store.keys()]).toEqual(["Work.korvane-theme.json"]);
    answers.ask = true;
    await editor.remove("Work.korvane-theme.json");
    expect([...store.keys()]).toEqual([]);
    expect(editor.savedThemes).toEqual([]);
  });

  it("lists the saved themes and the installed fonts at the start; failures leave both empty", async () => {
    store.set("Work.korvane-theme.json", fixture);
    const editor = editorOn(nord);
    editor.start();
    await settle();
    expect([editor.savedThemes, editor.systemFonts]).toEqual([
      ["Work.korvane-theme.json"],
      ["JetBrains Mono", "Noto Sans Mono CJK JP"],
    ]);
    installFakeBridge(() => {
      throw new Error("no");
    });
    const failing = editorOn(nord);
    failing.start();
    await settle();
    expect([failing.savedThemes, failing.systemFonts]).toEqual([[], []]);
  });
});
