import { ChangeSet } from "@codemirror/state";
import { flushSync } from "svelte";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";

import { isLanguageModeLoaded } from "../editor/languages";
import { setLocale } from "../i18n/locale";
import { emitNativeEvent, installFakeBridge, settle, type BridgeCall } from "../shell/testBridge";
import { encodingNames, type RestoredDraft } from "../shell/commands";
import { progressDelayMs } from "./progress.svelte";
import { HostDocumentStandIn } from "./hostDocumentStandIn";
import { Workspace, type EditorHandle, type PanelAvailability } from "./workspace.svelte";

const allPanels: PanelAvailability = { settings: true, themeEditor: true, help: true };

/** A stand-in for the native side: files in a map, queued dialog answers, every call recorded. */
class FakeHost {
  files = new Map<string, string>();
  failingReads = new Map<string, string>();
  /** The copies of earlier content that unfinished saves left, by the path of their file. */
  leftovers = new Map<string, { path: string; modified: number }>();
  failingWrites = new Map<string, string>();
  /** A piece of an opened text that fails to come, by its index, with the error text. */
  failingPiece: { index: number; error: string } | null = null;
  /** The encoding each file is in, as the host would find it; UTF-8 for those not named. */
  encodings = new Map<string, string>();
  /** Encodings no file here is valid in. */
  invalidIn = new Set<string>();
  /** Files another program changed: a save without `overwrite` is refused. */
  changedOnDisk = new Set<string>();
  /** Queued answers; a question with named buttons answers a button's index, and by default its safe one. */
  answers: { ask: unknown[]; choose: unknown[]; open: unknown[]; save: unknown[] } = {
    ask: [],
    choose: [],
    open: [],
    save: [],
  };
  storedSettings: unknown = {};
  settingsFail = false;
  /** The host's copy of the document. */
  document = new HostDocumentStandIn();
  /** The text of each save written, in order. */
  savedTexts: string[] = [];
  /** What `recover_document` answers instead of the copy's own answer, when set. */
  recoverAnswer: unknown = undefined;
  /** The file named on the command line, as the host hands it over. */
  startFile: unknown = null;
  /** Calls held back until the test lets them go, by command name. */
  held = new Map<string, (() => void)[]>();
  calls: BridgeCall[];

  constructor() {
    this.calls = installFakeBridge((call) => this.answer(call));
  }

  hold(command: string): void {
    this.held.set(command, []);
  }

  release(command: string): void {
    for (const resume of this.held.get(command) ?? []) resume();
    this.held.delete(command);
  }

  async answer(call: BridgeCall): Promise<unknown> {
    // The host runs calls in order: a save writes the copy as it was when the save came, however
    // long its answer is held.
    const copy = call.cmd === "save_document" ? this.document.textOf(call.args.version) : null;
    const held = this.held.get(call.cmd);
    if (held) await new Promise<void>((resolve) => held.push(resolve));
    const args = call.args;
    switch (call.cmd) {
      case "get_settings":
        if (this.settingsFail) throw new Error("no settings");
        return this.storedSettings;
      case "open_document": {
        const path = args.path as string;
        const failure = this.failingReads.get(path);
        if (failure) throw new Error(failure);
        const text = this.files.get(path);
        if (text === undefined) throw new Error("No such file or directory (os error 2)");
        const encoding = (args.encoding as string | undefined) ?? this.encodings.get(path) ?? "UTF-8";
        if (this.invalidIn.has(encoding)) throw new Error(`The file is not valid ${encoding}`);
        const leftover = this.leftovers.get(path);
        return {
          encoding,
          ...lineEndsOf(text),
          ...this.document.hold(text),
          ...(leftover ? { leftoverBackup: leftover } : {}),
        };
      }
      case "read_opened_piece": {
        const failing = this.failingPiece;
        if (failing && failing.index === args.index) throw new Error(failing.error);
        return this.document.answer(call);
      }
      case "save_document": {
        const failure = this.failingWrites.get(args.path as string);
        if (failure) throw new Error(failure);
        if (this.changedOnDisk.has(args.path as string) && args.overwrite !== true)
          return { changedOnDisk: true };
        const content = copy;
        if (content === null) return { resend: true };
        const encoding = args.encoding as string;
        const refused = encoding.startsWith("UTF") ? null : firstBeyondBmp(content);
        if (refused) return { unencodable: refused };
        const lineEnd = { LF: "\n", CRLF: "\r\n", CR: "\r" }[args.lineEnding as string]!;
        this.files.set(args.path as string, content.replaceAll("\n", lineEnd));
        this.encodings.set(args.path as string, encoding);
        this.savedTexts.push(content);
        this.document.saved(args.version, args);
        return null;
      }
      case "recover_document":
        return this.recoverAnswer === undefined ? this.document.answer(call) : this.recoverAnswer;
      case "take_start_file":
        return this.startFile;
      case "shell:dialog.ask":
        return this.answers.ask.shift() ?? false;
      case "shell:dialog.open_with_encoding": {
        // A queued path is picked with the encoding left to detection.
        const answer = this.answers.open.shift() ?? null;
        return typeof answer === "string" ? { path: answer, encoding: null } : answer;
      }
      case "shell:dialog.choose":
        return this.answers.choose.length > 0 ? this.answers.choose.shift() : args.cancel;
      case "shell:dialog.save":
        return this.answers.save.shift() ?? null;
      default:
        return this.document.answer(call) ?? null;
    }
  }

  named(command: string): BridgeCall[] {
    return this.calls.filter((call) => call.cmd === command);
  }

  /** The questions and messages shown, in order. */
  boxes(): string[] {
    return this.calls
      .filter((call) =>
        ["shell:dialog.ask", "shell:dialog.choose", "shell:dialog.message"].includes(call.cmd),
      )
      .map((call) => call.args.message as string);
  }

  lastTitle(): string | undefined {
    return this.named("shell:window.set_title").at(-1)?.args.title as string | undefined;
  }

  savedRecords(): Record<string, unknown>[] {
    return this.named("save_settings").map((call) => call.args.settings as Record<string, unknown>);
  }
}

/** The fake host's reading of a text's line ends: the most frequent kind (LF on a tie), and whether they mix. */
function lineEndsOf(text: string): { lineEnding: string; mixedLineEnds: boolean } {
  const counts = { LF: 0, CRLF: 0, CR: 0 };
  for (const [end] of text.matchAll(/\r\n|\r|\n/g))
    counts[end === "\n" ? "LF" : end === "\r" ? "CR" : "CRLF"]++;
  const kinds = Object.entries(counts).filter(([, count]) => count > 0);
  const [lineEnding] = kinds.reduce((best, kind) => (kind[1] > best[1] ? kind : best), ["LF", 0]);
  return { lineEnding, mixedLineEnds: kinds.length > 1 };
}

/**
 * The fake host's narrow encodings hold no character beyond the Basic Multilingual Plane: the
 * first one, with its 1-based line and column counted in UTF-16 units.
 */
function firstBeyondBmp(content: string): { character: string; line: number; column: number } | null {
  const at = content.search(/[\u{10000}-\u{10FFFF}]/u);
  if (at === -1) return null;
  const before = content.slice(0, at);
  const line = before.split("\n").length;
  return {
    character: String.fromCodePoint(content.codePointAt(at)!),
    line,
    column: at - before.lastIndexOf("\n"),
  };
}

/** An editor view stand-in holding its text as the real one would. */
class FakeEditor implements EditorHandle {
  text = "";
  focused = false;
  searches = 0;
  /** The offsets the cursor was put at, in order. */
  cursorPlaces: number[] = [];
  getContent = () => this.text;
  focus = () => void (this.focused = true);
  triggerSearch = () => void this.searches++;
  hasFocus = () => this.focused;
  placeCursor = (offset: number) => void this.cursorPlaces.push(offset);
}

/** The close question's buttons by their place: Don't Save, Cancel, Save. */
const closeButton = { discard: 0, cancel: 1, save: 2 };
/** The buttons of the question a save over a changed file asks: Overwrite, Compare, Cancel. */
const saveOverChangeButton = { overwrite: 0, compare: 1, cancel: 2 };

let host: FakeHost;
let workspace: Workspace;
let editor: FakeEditor;
let stop: (() => void) | undefined;

/** Lets the workspace's pending calls, effects and the next frame run. */
async function idle(): Promise<void> {
  await settle();
  flushSync();
  await new Promise((resolve) => requestAnimationFrame(resolve));
  await settle();
  flushSync();
}

/**
 * Waits, a task at a time, until `condition` holds: for the event a test is about, however long a
 * loaded machine takes to get there. The bound is a count of tasks, not a time: a loaded machine
 * runs fewer tasks before the event, never more, so only a fault that never brings it gets there.
 */
async function until(condition: () => boolean, what: string): Promise<void> {
  for (let tasks = 0; !condition(); tasks++) {
    if (tasks === 10_000) throw new Error(`${what} did not happen`);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  await idle();
}

async function started(panels = allPanels): Promise<Workspace> {
  workspace = new Workspace(panels);
  editor = new FakeEditor();
  workspace.editor = editor;
  stop = workspace.start();
  await idle();
  return workspace;
}

/** The user types: the view's text changes and it reports the changes and the edit. */
function type(text: string): void {
  const from = editor.text.length;
  editor.text += text;
  workspace.handleChanges(ChangeSet.of({ from, insert: text }, from), from + text.length);
  workspace.handleEdit();
}

function key(init: KeyboardEventInit): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  window.dispatchEvent(event);
  return event;
}

beforeEach(() => {
  setLocale("en");
  host = new FakeHost();
});

afterEach(() => {
  stop?.();
  stop = undefined;
});

describe("start-up", () => {
  it("applies the defaults, loads the settings, focuses the editor, then listens for close, drop, changes on disk and the drafts' state, and tells the host it is shown", async () => {
    host.storedSettings = { theme: "nord", fontSize: 20, language: "ja", uiRadius: 3, cursorBlink: false };
    await started();
    expect(host.calls.map((call) => call.cmd).filter((cmd) => cmd !== "shell:window.set_title")).toEqual([
      "get_settings",
      "take_start_file",
      "recover_document",
      "recover_saved_file",
      "shell:event.listen",
      "shell:event.listen",
      "shell:event.listen",
      "shell:event.listen",
      "get_draft_status",
      "take_waiting_drafts",
    ]);
    expect(host.named("shell:event.listen").map((call) => call.args.event)).toEqual([
      "close-requested",
      "drag-drop",
      "document-changed-on-disk",
      "draft-status",
    ]);
    expect(workspace.settings.fontSize).toBe(20);
    expect(document.documentElement.dataset.theme).toBe("nord");
    expect(document.documentElement.style.getPropertyValue("--ui-radius")).toBe("3px");
    expect(document.body.classList.contains("cursor-blink-off")).toBe(true);
    expect(host.lastTitle()).toBe("無題 — korvane");
    expect(editor.focused).toBe(true);
    expect(host.named("save_settings")).toEqual([]);
  });

  it("keeps the defaults silently when the settings cannot be read", async () => {
    host.settingsFail = true;
    await started();
    expect(workspace.settings).toMatchObject({
      theme: "dark",
      fontSize: 14,
      lineNumbers: true,
      wordWrap: false,
    });
    expect(workspace.settings.recentFiles).toEqual([]);
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(host.lastTitle()).toBe("Untitled — korvane");
    expect(host.boxes()).toEqual([]);
    expect(host.named("shell:event.listen")).toHaveLength(4);
  });

  it.each([
    ["a stored light theme", false, "light", "#fafafa"],
    ["the default theme when the settings cannot be read", true, "dark", "#1e1e2e"],
  ])(
    "keeps the page hidden until the settings answer, then shows it in %s",
    async (_, settingsFail, theme, editorBg) => {
      const root = document.documentElement;
      root.setAttribute("data-starting", "");
      onTestFinished(() => root.removeAttribute("data-starting"));
      host.storedSettings = { theme: "light" };
      host.settingsFail = settingsFail;
      host.hold("get_settings");
      const atReveal: (string | undefined)[] = [];
      const observer = new MutationObserver(() => {
        if (!root.hasAttribute("data-starting") && atReveal.length === 0) {
          atReveal.push(root.dataset.theme, root.style.getPropertyValue("--editor-bg"));
        }
      });
      observer.observe(root, { attributes: true, attributeFilter: ["data-starting"] });
      onTestFinished(() => observer.disconnect());

      await started();
      expect(root.hasAttribute("data-starting")).toBe(true);
      expect(editor.focused).toBe(false);
      host.release("get_settings");
      await idle();
      expect(root.hasAttribute("data-starting")).toBe(false);
      expect(atReveal).toEqual([theme, editorBg]);
      expect(editor.focused).toBe(true);
    },
  );

  it("ends its subscriptions and key handler when stopped", async () => {
    await started();
    stop?.();
    stop = undefined;
    await settle();
    expect(
      host
        .named("shell:event.unlisten")
        .map((call) => call.args.event)
        .sort(),
    ).toEqual(["close-requested", "document-changed-on-disk", "draft-status", "drag-drop"]);
    key({ key: "=", ctrlKey: true });
    expect(workspace.settings.fontSize).toBe(14);
  });

  it("follows a language switch in the untitled title and the page's language, and saves it", async () => {
    await started();
    workspace.setLocale("ja");
    await idle();
    expect(host.lastTitle()).toBe("無題 — korvane");
    expect(document.documentElement.lang).toBe("ja");
    expect(host.savedRecords().at(-1)?.language).toBe("ja");
  });
});

describe("the file named on the command line", () => {
  it("is read while the settings are still on their way, then opens as Open opens it", async () => {
    host.storedSettings = { theme: "light", recentFiles: ["/d/old.txt"] };
    host.files.set("/d/notes.txt", "hello");
    host.startFile = { path: "/d/notes.txt", kind: "file" };
    host.hold("get_settings");
    host.hold("open_document");
    await started();
    expect(host.calls.map((call) => call.cmd)).toEqual(
      expect.arrayContaining(["get_settings", "take_start_file", "open_document"]),
    );
    // The host answers in the order asked: the settings first, then the file.
    host.release("get_settings");
    await idle();
    host.release("open_document");
    await idle();
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty]).toEqual([
      "/d/notes.txt",
      "hello",
      false,
    ]);
    expect(host.lastTitle()).toBe("notes.txt — korvane");
    expect(workspace.settings.recentFiles).toEqual(["/d/notes.txt", "/d/old.txt"]);
    expect(host.savedRecords().map((record) => record.theme)).toEqual(["light"]);
    expect(host.boxes()).toEqual([]);
  });

  it.each([
    ["its text arrives", false],
    ["its text fails to come", true],
  ])("keeps the editor from taking keys until %s, then gives it the keyboard", async (_, fails) => {
    const text = "hello";
    host.startFile = {
      path: "/d/notes.txt",
      kind: "file",
      opened: { encoding: "UTF-8", ...lineEndsOf(text), ...host.document.hold(text) },
    };
    if (fails) host.failingPiece = { index: 0, error: "Input/output error" };
    host.hold("read_opened_piece");
    await started();
    expect([workspace.starting, editor.focused]).toEqual([true, false]);
    host.release("read_opened_piece");
    await idle();
    expect([workspace.starting, editor.focused, workspace.filePath]).toEqual([
      false,
      true,
      fails ? null : "/d/notes.txt",
    ]);
  });

  it("opens without the unsaved-changes question even when the document changed while it came", async () => {
    host.files.set("/d/notes.txt", "hello");
    host.startFile = { path: "/d/notes.txt", kind: "file" };
    host.hold("open_document");
    await started();
    // The status bar's line-end menu stays in reach while the editor takes no keys.
    workspace.setLineEnding("CRLF");
    host.release("open_document");
    await idle();
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty, host.boxes()]).toEqual([
      "/d/notes.txt",
      "hello",
      false,
      [],
    ]);
  });

  it("read ahead by the host opens from that reading, without asking for it again", async () => {
    const text = "一行目\r\n二行目";
    host.startFile = {
      path: "/d/memo.txt",
      kind: "file",
      opened: { encoding: "Shift_JIS", ...lineEndsOf(text), ...host.document.hold(text) },
    };
    await started();
    expect(host.named("open_document")).toEqual([]);
    expect([
      workspace.filePath,
      workspace.content.toJSON(),
      workspace.encoding,
      workspace.lineEnding,
    ]).toEqual(["/d/memo.txt", ["一行目", "二行目"], "Shift_JIS", "CRLF"]);
    expect([workspace.isDirty, host.boxes()]).toEqual([false, []]);
  });

  it("that could not be read ahead says why as Open does, and the document stays untitled", async () => {
    host.startFile = { path: "/d/folder", kind: "file", openError: "Is a folder" };
    await started();
    expect(host.boxes()).toEqual(["Failed to open file:\nIs a folder"]);
    expect([workspace.filePath, host.named("open_document")]).toEqual([null, []]);
  });

  it("that does not exist yet is an empty clean document with its name, which Ctrl+S writes without a dialog", async () => {
    host.startFile = { path: "/d/new.md", kind: "new" };
    await started();
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty]).toEqual([
      "/d/new.md",
      "",
      false,
    ]);
    expect(host.lastTitle()).toBe("new.md — korvane");
    expect(workspace.languageId).toBe("markdown");
    expect(host.named("open_document")).toEqual([]);
    type("# Title\n");
    key({ key: "s", ctrlKey: true });
    await idle();
    expect(host.files.get("/d/new.md")).toBe("# Title\n");
    expect(host.named("shell:dialog.save")).toEqual([]);
    expect(host.lastTitle()).toBe("new.md — korvane");
  });

  it("in a folder that does not exist is told in a message, and the document stays untitled", async () => {
    host.startFile = { path: "/no/such/folder/a.txt", kind: "missing-folder" };
    await started();
    expect(host.boxes()).toEqual(["The folder of /no/such/folder/a.txt does not exist."]);
    expect([workspace.filePath, workspace.isDirty]).toEqual([null, false]);
    expect(host.lastTitle()).toBe("Untitled — korvane");
  });

  it("that does not exist yet never replaces text typed before its name arrived", async () => {
    host.startFile = { path: "/d/new.md", kind: "new" };
    host.hold("take_start_file");
    await started();
    type("typed first");
    host.release("take_start_file");
    await idle();
    expect([workspace.filePath, editor.text, workspace.isDirty]).toEqual([null, "typed first", true]);
  });

  it.each<[string, unknown]>([
    ["an answer of the wrong kind", { path: "/d/a.txt", kind: "folder" }],
    ["no file", null],
  ])("leaves the window untitled and silent for %s", async (_, answer) => {
    host.startFile = answer;
    await started();
    expect([workspace.filePath, host.boxes(), host.named("read_file")]).toEqual([null, [], []]);
  });
});

describe("settings saved after every change", () => {
  it("Ctrl+= at 32 stays 32 and still saves; Ctrl+- at 8 stays 8", async () => {
    host.storedSettings = { fontSize: 32 };
    await started();
    expect(key({ key: "=", ctrlKey: true }).defaultPrevented).toBe(true);
    key({ key: "+", ctrlKey: true, shiftKey: true });
    expect(host.savedRecords().map((record) => record.fontSize)).toEqual([32, 32]);
    workspace.settings.fontSize = 9;
    key({ key: "-", metaKey: true });
    key({ key: "-", ctrlKey: true });
    expect(host.savedRecords().map((record) => record.fontSize)).toEqual([32, 32, 8, 8]);
  });

  it("sends one complete record per change, without waiting for the last", async () => {
    await started();
    host.hold("save_settings");
    workspace.changeSetting("wordWrap", true);
    workspace.changeSetting("tabSize", 2);
    workspace.selectTheme("solarizedLight");
    expect(host.savedRecords()).toHaveLength(3);
    expect(host.savedRecords()[2]).toMatchObject({ wordWrap: true, tabSize: 2, theme: "solarizedLight" });
    expect(Object.keys(host.savedRecords()[2]!)).toHaveLength(15);
    host.release("save_settings");
  });

  it("keeps a theme from the theme editor under the id custom without saving", async () => {
    await started();
    const custom = { id: "custom", name: "Mine", colors: { ...workspace.theme.colors, editorBg: "#fafafa" } };
    workspace.takeCustomTheme(custom);
    await idle();
    expect(workspace.settings.theme).toBe("custom");
    expect(workspace.editorThemeId).toBe("light");
    expect(document.documentElement.style.getPropertyValue("--editor-bg")).toBe("#fafafa");
    expect(host.named("save_settings")).toEqual([]);
  });
});

describe("New", () => {
  it("on a dirty document answered No keeps text, path and dirty flag", async () => {
    host.files.set("/n/notes.txt", "hello");
    await started();
    await workspace.openPath("/n/notes.txt");
    type("!");
    host.answers.ask.push(false);
    key({ key: "n", ctrlKey: true });
    await until(() => host.answers.ask.length === 0, "the question's answer");
    expect(host.boxes()).toEqual(["You have unsaved changes. Continue?"]);
    expect(host.named("shell:dialog.ask")[0]?.args).toMatchObject({ title: "korvane", kind: "warning" });
    expect([workspace.filePath, workspace.isDirty, workspace.editorKey]).toEqual(["/n/notes.txt", true, 1]);
    expect(host.lastTitle()).toBe("* notes.txt — korvane");
  });

  it("answered Yes gives an empty untitled document in a new view, and the recent list stays", async () => {
    host.files.set("/n/notes.txt", "hello");
    await started();
    await workspace.openPath("/n/notes.txt");
    type("!");
    host.answers.ask.push(true);
    editor.focused = false;
    await workspace.newDocument();
    await idle();
    expect([
      workspace.filePath,
      workspace.content.toString(),
      workspace.isDirty,
      workspace.editorKey,
    ]).toEqual([null, "", false, 2]);
    expect(host.lastTitle()).toBe("Untitled — korvane");
    expect(workspace.settings.recentFiles).toEqual(["/n/notes.txt"]);
    expect(editor.focused).toBe(true);
  });

  it("asks nothing for a clean document", async () => {
    await started();
    await workspace.newDocument();
    expect(host.boxes()).toEqual([]);
    expect(workspace.editorKey).toBe(1);
  });

  it.each([
    ["opening a file of a million characters", 1_000_000, "open", 1],
    ["New on a document of a million characters", 1_000_000, "new", 1],
    ["New on one of a character fewer", 999_999, "new", 0],
  ])(
    "has the page's memory collected after %s, once the new view is in",
    async (_, length, step, collections) => {
      host.files.set("/big.txt", `${"x".repeat(length - 1)}\n`);
      await started();
      editor.focused = false;
      await workspace.openPath("/big.txt");
      if (step === "new") {
        await until(() => editor.focused, "the opened file's view");
        host.calls.length = 0;
        editor.focused = false;
        await workspace.newDocument();
      }
      // The new view takes the keyboard in the frame that decides on the collection.
      await until(() => editor.focused, "the new view");
      expect(host.named("shell:window.release_memory")).toHaveLength(collections);
    },
    // A million characters take seconds on a loaded machine (9 s at a load of 18 on 2 cores): the
    // case waits on its events, and its timeout only ends a run that hangs.
    300_000,
  );
});

describe("Open", () => {
  it("answered No at the question shows no file dialog", async () => {
    await started();
    type("x");
    host.answers.ask.push(false);
    await workspace.openDocument();
    expect(host.named("shell:dialog.open_with_encoding")).toEqual([]);
    expect(workspace.isDirty).toBe(true);
  });

  it("shows the open dialog with its two filters and opens the chosen file on top of the recent list", async () => {
    host.storedSettings = { recentFiles: ["/old.txt"] };
    host.files.set("/docs/a.md", "# A");
    await started();
    host.answers.open.push("/docs/a.md");
    key({ key: "O", ctrlKey: true, shiftKey: true });
    await idle();
    expect(host.named("shell:dialog.open_with_encoding")[0]?.args).toEqual({
      label: "Encoding:",
      automatic: "Automatically detected",
      encodings: encodingNames,
      filters: [
        {
          name: "Text files",
          extensions: [
            "txt",
            "md",
            "js",
            "ts",
            "jsx",
            "tsx",
            "html",
            "css",
            "py",
            "rs",
            "json",
            "yaml",
            "yml",
          ],
        },
        { name: "All files", extensions: ["*"] },
      ],
    });
    // The Markdown mode's code loads while the file is read.
    await vi.waitFor(() => expect(workspace.editorKey).toBe(1));
    expect([
      workspace.filePath,
      workspace.content.toString(),
      workspace.isDirty,
      workspace.editorKey,
    ]).toEqual(["/docs/a.md", "# A", false, 1]);
    expect(workspace.languageId).toBe("markdown");
    expect(workspace.settings.recentFiles).toEqual(["/docs/a.md", "/old.txt"]);
    expect(host.savedRecords().at(-1)?.recentFiles).toEqual(["/docs/a.md", "/old.txt"]);
    expect(host.lastTitle()).toBe("a.md — korvane");
  });

  it("reads the chosen file in the encoding chosen beside it, and leaves it to the host when detected", async () => {
    host.files.set("/docs/short.txt", "テスト");
    await started();
    host.answers.open.push({ path: "/docs/short.txt", encoding: "Shift_JIS" }, "/docs/short.txt");
    await workspace.openDocument();
    expect(workspace.encoding).toBe("Shift_JIS");
    await workspace.openDocument();
    expect(host.named("open_document").map((call) => call.args)).toEqual([
      { path: "/docs/short.txt", encoding: "Shift_JIS" },
      { path: "/docs/short.txt" },
    ]);
    expect(workspace.encoding).toBe("UTF-8");
  });

  it("cancelled changes nothing", async () => {
    await started();
    await workspace.openDocument();
    expect(host.named("open_document")).toEqual([]);
    expect(workspace.editorKey).toBe(0);
  });

  it("of a file that cannot be read shows the error and changes nothing, even after Yes to discard", async () => {
    host.files.set("/a.txt", "a");
    host.failingReads.set("/fifo", "not a regular file: /fifo");
    await started();
    await workspace.openPath("/a.txt");
    type("typed");
    host.answers.ask.push(true);
    host.answers.open.push("/fifo");
    await workspace.openDocument();
    expect(host.boxes()).toEqual([
      "You have unsaved changes. Continue?",
      "Failed to open file:\nnot a regular file: /fifo",
    ]);
    expect([workspace.filePath, workspace.isDirty, workspace.editorKey]).toEqual(["/a.txt", true, 1]);
    expect(workspace.settings.recentFiles).toEqual(["/a.txt"]);
  });

  it("asks again when the document was edited while a large file was being read", async () => {
    host.files.set("/big.txt", "big");
    await started();
    host.hold("open_document");
    const opening = workspace.openPath("/big.txt");
    await settle();
    type("typed while reading");
    host.answers.ask.push(false);
    host.release("open_document");
    await opening;
    expect(host.boxes()).toEqual(["You have unsaved changes. Continue?"]);
    expect([workspace.filePath, workspace.isDirty, workspace.editorKey]).toEqual([null, true, 0]);
  });

  it("of a path that is not UTF-8 passes it back unchanged and shows the byte as U+FFFD", async () => {
    host.files.set("/tmp/caf\uEFE9.txt", "café");
    await started();
    await workspace.openPath("/tmp/caf\uEFE9.txt");
    await idle();
    expect(host.named("open_document")[0]?.args.path).toBe("/tmp/caf\uEFE9.txt");
    // The byte shows as the replacement character, as the system shows such names.
    expect(host.lastTitle()).toBe("caf\uFFFD.txt — korvane");
  });
});

describe("a file read in pieces", () => {
  /** Answers once `count` pieces were asked for. */
  async function piecesAsked(count: number): Promise<void> {
    await vi.waitFor(() => expect(host.named("read_opened_piece")).toHaveLength(count));
  }

  it("arrives whole and in order, each line end read as one break, and the host adopts what it read", async () => {
    const text = "first\r\nsecond 日本\r\n\u{1F600}\u{1F600} third\rlast\n";
    host.files.set("/d/mixed.txt", text);
    await started();
    await workspace.openPath("/d/mixed.txt");
    await idle();
    const indices = host.named("read_opened_piece").map((call) => call.args.index);
    expect(indices.length).toBeGreaterThan(5);
    expect(indices).toEqual([...indices.keys()]);
    expect(host.named("read_opened_piece").every((call) => call.args.document === 1)).toBe(true);
    const lines = "first\nsecond 日本\n\u{1F600}\u{1F600} third\nlast\n";
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty]).toEqual([
      "/d/mixed.txt",
      lines,
      false,
    ]);
    expect([workspace.lineEnding, workspace.mixedLineEnds, workspace.charCount]).toEqual([
      "CRLF",
      true,
      lines.length,
    ]);
    expect(host.named("adopt_document").map((call) => call.args.document)).toEqual([1]);
    expect(host.document.text.toString()).toBe(lines);
  });

  it("of an empty file asks for no piece and gives an empty document", async () => {
    host.files.set("/d/empty.txt", "");
    await started();
    await workspace.openPath("/d/empty.txt");
    expect(host.named("read_opened_piece")).toEqual([]);
    expect([workspace.filePath, workspace.content.toString(), workspace.editorKey]).toEqual([
      "/d/empty.txt",
      "",
      1,
    ]);
  });

  it.each([
    ["a New", () => workspace.newDocument(), [null, ""]],
    ["another open", () => workspace.openPath("/d/small.txt"), ["/d/small.txt", "small"]],
  ])("is dropped by %s while its pieces arrive, without a message", async (_, replace, expected) => {
    host.files.set("/d/big.txt", "a text of several pieces\nthat never arrives whole");
    host.files.set("/d/small.txt", "small");
    await started();
    host.hold("read_opened_piece");
    const opening = workspace.openPath("/d/big.txt");
    await piecesAsked(1);
    const replacing = replace();
    await settle();
    host.release("read_opened_piece");
    await Promise.all([opening, replacing]);
    await idle();
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty]).toEqual([
      ...expected,
      false,
    ]);
    const bigPieces = host.named("read_opened_piece").filter((call) => call.args.document === 1);
    expect(bigPieces.length).toBeLessThanOrEqual(2);
    expect(host.named("adopt_document").map((call) => call.args.document)).not.toContain(1);
    expect(host.boxes()).toEqual([]);
    expect(workspace.progress.current).toBeNull();
    expect(workspace.settings.recentFiles).not.toContain("/d/big.txt");
  });

  it("that fails shows the open error, and the document stays as it was", async () => {
    host.files.set("/d/a.txt", "the first document");
    host.files.set("/d/b.txt", "a second text in several pieces");
    await started();
    await workspace.openPath("/d/a.txt");
    await idle();
    host.failingPiece = { index: 2, error: "the opened file 2 is no longer held" };
    await workspace.openPath("/d/b.txt");
    await idle();
    expect(host.boxes()).toEqual(["Failed to open file:\nthe opened file 2 is no longer held"]);
    expect([
      workspace.filePath,
      workspace.content.toString(),
      workspace.isDirty,
      workspace.editorKey,
    ]).toEqual(["/d/a.txt", "the first document", false, 1]);
    expect(host.named("adopt_document").map((call) => call.args.document)).toEqual([1]);
    expect(host.document.text.toString()).toBe("the first document");
    expect(workspace.progress.current).toBeNull();
  });
});

describe("dialogs that fail", () => {
  it("a question that cannot be shown counts as No, and a file dialog that cannot be shown as cancelled", async () => {
    host.files.set("/a.txt", "a");
    await started();
    await workspace.openPath("/a.txt");
    type("mine");
    const refuse = host.answer.bind(host);
    host.answer = async (call) => {
      if (["shell:dialog.ask", "shell:dialog.choose", "shell:dialog.save"].includes(call.cmd)) {
        throw new Error("no display");
      }
      return refuse(call);
    };
    await workspace.newDocument();
    await workspace.requestClose();
    await workspace.saveDocumentAs();
    expect([workspace.filePath, workspace.isDirty, workspace.editorKey]).toEqual(["/a.txt", true, 1]);
    expect(host.named("shell:window.destroy")).toEqual([]);
    expect(host.named("save_document")).toEqual([]);
    expect(host.named("shell:dialog.message")).toEqual([]);
  });
});

describe("recent entries", () => {
  it("close the dropdown first, ask on a dirty document, and open the entry on Yes", async () => {
    host.storedSettings = { recentFiles: ["/r/one.txt", "/r/two.txt"] };
    host.files.set("/r/two.txt", "two");
    await started();
    type("x");
    workspace.showRecent = true;
    host.answers.ask.push(true);
    const opening = workspace.openRecent("/r/two.txt");
    expect(workspace.showRecent).toBe(false);
    await opening;
    expect(workspace.filePath).toBe("/r/two.txt");
    expect(workspace.settings.recentFiles).toEqual(["/r/two.txt", "/r/one.txt"]);
  });

  it("that fails stays in the list", async () => {
    host.storedSettings = { recentFiles: ["/gone.txt"] };
    await started();
    await workspace.openRecent("/gone.txt");
    expect(host.boxes()).toEqual(["Failed to open file:\nNo such file or directory (os error 2)"]);
    expect(workspace.settings.recentFiles).toEqual(["/gone.txt"]);
  });
});

describe("syntax modes", () => {
  it("an opened file's mode is loaded before its view is built, and only that one", async () => {
    host.files.set("/src/app.py", "print(1)");
    await started();
    expect(isLanguageModeLoaded("python")).toBe(false);
    await workspace.openPath("/src/app.py");
    expect([workspace.languageId, workspace.editorKey]).toEqual(["python", 1]);
    expect(isLanguageModeLoaded("python")).toBe(true);
    expect(isLanguageModeLoaded("yaml")).toBe(false);
  });
});

describe("progress of a long open or save", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  /** Starts `action` with its command held; answers the running action once the command has been sent. */
  async function heldUntilSent<T>(
    command: string,
    action: () => Promise<T>,
  ): Promise<{ running: Promise<T> }> {
    host.hold(command);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const running = action();
    await settle();
    expect(host.named(command)).toHaveLength(1);
    return { running };
  }

  it("shows Opening after the delay while the file is read, until the new view is shown", async () => {
    host.files.set("/big.txt", "a big text");
    await started();
    const { running: opening } = await heldUntilSent("open_document", () => workspace.openPath("/big.txt"));
    vi.advanceTimersByTime(progressDelayMs - 1);
    expect(workspace.progress.current).toBeNull();
    vi.advanceTimersByTime(1);
    expect(workspace.progress.current).toBe("opening");

    host.release("open_document");
    await opening;
    flushSync();
    // The text is in place; the progress goes with the frame that shows the new view.
    expect([workspace.content.toString(), workspace.progress.current]).toEqual(["a big text", "opening"]);
    await idle();
    expect(workspace.progress.current).toBeNull();
  });

  it("goes when the read fails, before the error is shown", async () => {
    await started();
    const { running: opening } = await heldUntilSent("open_document", () =>
      workspace.openPath("/missing.txt"),
    );
    vi.advanceTimersByTime(progressDelayMs);
    expect(workspace.progress.current).toBe("opening");
    host.release("open_document");
    await opening;
    expect(workspace.progress.current).toBeNull();
    expect(host.boxes()).toEqual(["Failed to open file:\nNo such file or directory (os error 2)"]);
  });

  it("shows Saving while a write runs past the delay, and a quick open shows nothing", async () => {
    host.files.set("/a.txt", "a");
    await started();
    await workspace.openPath("/a.txt");
    await idle();
    expect(workspace.progress.current).toBeNull();

    const { running: saving } = await heldUntilSent("save_document", () => workspace.writeDocument("/a.txt"));
    vi.advanceTimersByTime(progressDelayMs);
    expect(workspace.progress.current).toBe("saving");
    host.release("save_document");
    expect(await saving).toBe(true);
    expect(workspace.progress.current).toBeNull();
  });

  it("a save the host never answers fails once its bound has passed: the error box, still dirty, Saving gone", async () => {
    host.files.set("/a.txt", "a");
    await started();
    await workspace.openPath("/a.txt");
    editor.text = "a";
    type("b");
    await idle();
    // The message never reaches the host: the write is held for good.
    const { running: saving } = await heldUntilSent("save_document", () => workspace.writeDocument("/a.txt"));
    vi.advanceTimersByTime(progressDelayMs);
    expect(workspace.progress.current).toBe("saving");
    await vi.advanceTimersByTimeAsync(30_001 - progressDelayMs - 1);
    expect([host.boxes(), workspace.progress.current]).toEqual([[], "saving"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await saving).toBe(false);
    expect(host.boxes()).toEqual(["Failed to save file:\nno answer from the program within 30 s"]);
    expect([workspace.isDirty, workspace.progress.current, host.files.get("/a.txt")]).toEqual([
      true,
      null,
      "a",
    ]);
  });
});

describe("Save", () => {
  it("of an untitled document runs Save As: the text from the view is written and the name follows", async () => {
    await started();
    type("fn main() {}\n");
    host.answers.save.push("/src/main.rs");
    key({ key: "s", ctrlKey: true });
    await idle();
    expect(host.named("shell:dialog.save")[0]?.args).toEqual({
      filters: [
        { name: "Text files", extensions: ["txt", "md", "js", "ts", "html", "css", "py", "rs", "json"] },
        { name: "All files", extensions: ["*"] },
      ],
      default_path: null,
    });
    expect(host.files.get("/src/main.rs")).toBe("fn main() {}\n");
    expect([workspace.filePath, workspace.isDirty, workspace.editorKey]).toEqual(["/src/main.rs", false, 0]);
    expect(workspace.languageId).toBe("rust");
    expect(host.lastTitle()).toBe("main.rs — korvane");
    expect(workspace.settings.recentFiles).toEqual([]);
  });

  it("of a named document writes to its file without asking", async () => {
    host.files.set("/a.txt", "a");
    await started();
    await workspace.openPath("/a.txt");
    editor.text = "a";
    type("b");
    key({ key: "s", metaKey: true });
    await idle();
    expect(host.files.get("/a.txt")).toBe("ab");
    expect(host.named("shell:dialog.save")).toEqual([]);
    expect(host.boxes()).toEqual([]);
    expect(workspace.isDirty).toBe(false);
  });

  it("that fails shows the error and keeps the dirty flag; Save As keeps the old name", async () => {
    host.files.set("/a.txt", "a");
    host.failingWrites.set("/a.txt", "Permission denied (os error 13)");
    host.failingWrites.set("/ro/b.txt", "Permission denied (os error 13)");
    await started();
    await workspace.openPath("/a.txt");
    type("b");
    await workspace.saveDocument();
    host.answers.save.push("/ro/b.txt");
    key({ key: "S", ctrlKey: true, shiftKey: true });
    await idle();
    expect(host.boxes()).toEqual([
      "Failed to save file:\nPermission denied (os error 13)",
      "Failed to save file:\nPermission denied (os error 13)",
    ]);
    expect([workspace.filePath, workspace.isDirty]).toEqual(["/a.txt", true]);
    expect(host.lastTitle()).toBe("* a.txt — korvane");
  });

  it("cancelled writes nothing", async () => {
    await started();
    type("x");
    await workspace.saveDocumentAs();
    expect(host.named("save_document")).toEqual([]);
    expect(workspace.isDirty).toBe(true);
  });

  it("keeps the dirty flag when the text changed while the write ran", async () => {
    host.files.set("/a.txt", "");
    await started();
    await workspace.openPath("/a.txt");
    type("first");
    host.hold("save_document");
    const saving = workspace.saveDocument();
    await settle();
    type(" second");
    host.release("save_document");
    await saving;
    expect(host.files.get("/a.txt")).toBe("first");
    expect(workspace.isDirty).toBe(true);
  });

  it("two quick saves write in the order pressed, each with the text of its moment", async () => {
    host.files.set("/a.txt", "");
    await started();
    await workspace.openPath("/a.txt");
    type("1");
    const first = workspace.saveDocument();
    type("2");
    const second = workspace.saveDocument();
    await Promise.all([first, second]);
    expect(host.savedTexts).toEqual(["1", "12"]);
    expect(workspace.isDirty).toBe(false);
  });

  it("Save As does not rename a document opened while its write ran", async () => {
    host.files.set("/other.txt", "other");
    await started();
    type("draft");
    host.answers.save.push("/draft.txt");
    host.hold("save_document");
    const saving = workspace.saveDocumentAs();
    await settle();
    host.answers.ask.push(true);
    await workspace.openPath("/other.txt");
    host.release("save_document");
    await saving;
    expect(host.files.get("/draft.txt")).toBe("draft");
    expect(workspace.filePath).toBe("/other.txt");
  });
});

describe("the document's encoding and line end", () => {
  /** The encoding, line end and mixed flag the workspace holds for the document. */
  const format = () => [workspace.encoding, workspace.lineEnding, workspace.mixedLineEnds];

  /** Opens `path`, holding `text` in `encoding`, with the view showing its lines joined by LF. */
  async function opened(path: string, text: string, encoding = "UTF-8"): Promise<void> {
    host.files.set(path, text);
    host.encodings.set(path, encoding);
    await workspace.openPath(path);
    editor.text = text.replace(/\r\n?/g, "\n");
  }

  it("of a new document are UTF-8 and LF, also after New replaces an opened file", async () => {
    await started();
    expect(format()).toEqual(["UTF-8", "LF", false]);
    await opened("/sjis.txt", "a\r\nb", "Shift_JIS");
    expect(format()).toEqual(["Shift_JIS", "CRLF", false]);
    await workspace.newDocument();
    expect(format()).toEqual(["UTF-8", "LF", false]);
  });

  it("are kept from the open, and a save writes the view's LF text with them", async () => {
    await started();
    await opened("/win.txt", "one\r\ntwo\r\n", "Shift_JIS");
    expect(host.named("open_document")[0]?.args).toEqual({ path: "/win.txt" });
    await workspace.saveDocument();
    expect(host.named("save_document")[0]?.args).toEqual({
      path: "/win.txt",
      version: 1,
      encoding: "Shift_JIS",
      lineEnding: "CRLF",
    });
    expect(host.savedTexts).toEqual(["one\ntwo\n"]);
    expect(host.files.get("/win.txt")).toBe("one\r\ntwo\r\n");
    expect(format()).toEqual(["Shift_JIS", "CRLF", false]);
  });

  it("of a file with mixed line ends take the most frequent one, and the first save makes them one kind", async () => {
    await started();
    await opened("/mixed.txt", "a\r\nb\r\nc\nd");
    expect(format()).toEqual(["UTF-8", "CRLF", true]);
    expect(workspace.isDirty).toBe(false);
    await workspace.saveDocument();
    expect(host.files.get("/mixed.txt")).toBe("a\r\nb\r\nc\r\nd");
    expect(format()).toEqual(["UTF-8", "CRLF", false]);
  });

  it("a line end chosen that differs is an unsaved change the next save writes; the same one changes nothing", async () => {
    await started();
    await opened("/a.txt", "x\ny\n");
    workspace.setLineEnding("LF");
    expect(workspace.isDirty).toBe(false);
    workspace.setLineEnding("CR");
    await idle();
    expect([workspace.lineEnding, workspace.isDirty, host.lastTitle()]).toEqual([
      "CR",
      true,
      "* a.txt — korvane",
    ]);
    await workspace.saveDocument();
    expect([host.files.get("/a.txt"), workspace.isDirty]).toEqual(["x\ry\r", false]);
  });

  describe("a character the encoding cannot hold", () => {
    const question =
      "The character “😀” (U+1F600) at line 2, column 3 cannot be saved in Shift_JIS. Nothing was written." +
      "\n\nSave as UTF-8 instead?";

    /** A Shift_JIS file with an emoji typed on its second line; `yes` answers the offer of UTF-8. */
    async function typedEmoji(yes: boolean): Promise<void> {
      await started();
      await opened("/sjis.txt", "abc\r\n", "Shift_JIS");
      type("de😀");
      host.answers.ask.push(yes);
    }

    it("writes nothing, keeps the document unsaved in its encoding, and names the character on No", async () => {
      await typedEmoji(false);
      expect(await workspace.writeDocument("/sjis.txt")).toBe(false);
      expect(host.boxes()).toEqual([question]);
      expect(host.named("save_document")).toHaveLength(1);
      expect(host.files.get("/sjis.txt")).toBe("abc\r\n");
      expect([workspace.isDirty, workspace.encoding]).toEqual([true, "Shift_JIS"]);
    });

    it("is saved as UTF-8 on Yes, which becomes the document's encoding", async () => {
      await typedEmoji(true);
      await workspace.saveDocument();
      expect(host.named("save_document").map((call) => call.args.encoding)).toEqual(["Shift_JIS", "UTF-8"]);
      expect(host.files.get("/sjis.txt")).toBe("abc\r\nde😀");
      expect([workspace.isDirty, ...format()]).toEqual([false, "UTF-8", "CRLF", false]);
    });

    it("in UTF-8 itself is only told, with nothing to offer", async () => {
      await started();
      const answer = host.answer.bind(host);
      host.answer = async (call) =>
        call.cmd === "save_document"
          ? { unencodable: { character: "\u0000", line: 1, column: 1 } }
          : answer(call);
      type("x");
      expect(await workspace.writeDocument("/a.txt")).toBe(false);
      expect(host.boxes()).toEqual([
        "The character “\u0000” (U+0000) at line 1, column 1 cannot be saved in UTF-8. Nothing was written.",
      ]);
      expect(host.named("shell:dialog.ask")).toEqual([]);
    });
  });

  describe("reopened with another encoding", () => {
    /** An edited Windows-1252 file reopened as ISO-8859-15; `yes` answers the unsaved-changes question. */
    async function reopenedEdited(yes: boolean): Promise<void> {
      await started();
      await opened("/a.txt", "caf\u00e9", "Windows-1252");
      type("!");
      host.answers.ask.push(yes);
      await workspace.reopenWithEncoding("ISO-8859-15");
    }

    it("asks first when edited, and No keeps everything", async () => {
      await reopenedEdited(false);
      expect(host.boxes()).toEqual(["You have unsaved changes. Continue?"]);
      expect(host.named("open_document")).toHaveLength(1);
      expect([workspace.isDirty, workspace.encoding]).toEqual([true, "Windows-1252"]);
    });

    it("reads the file again in that encoding on Yes, as a clean document in a new view", async () => {
      await reopenedEdited(true);
      expect(host.named("open_document").at(-1)?.args).toEqual({ path: "/a.txt", encoding: "ISO-8859-15" });
      expect([
        workspace.filePath,
        workspace.content.toString(),
        workspace.isDirty,
        workspace.editorKey,
      ]).toEqual(["/a.txt", "caf\u00e9", false, 2]);
      expect(workspace.encoding).toBe("ISO-8859-15");
    });

    it("that the file is not valid in shows the error and keeps the document", async () => {
      host.invalidIn.add("UTF-16 LE");
      await started();
      await opened("/a.txt", "text", "Windows-1252");
      await workspace.reopenWithEncoding("UTF-16 LE");
      expect(host.boxes()).toEqual(["Failed to open file:\nThe file is not valid UTF-16 LE"]);
      expect([workspace.filePath, workspace.encoding, workspace.editorKey]).toEqual([
        "/a.txt",
        "Windows-1252",
        1,
      ]);
    });

    it("does nothing for an untitled document", async () => {
      await started();
      await workspace.reopenWithEncoding("Shift_JIS");
      expect(host.named("open_document")).toEqual([]);
    });
  });

  describe("saved with another encoding", () => {
    it("writes the file in it, which becomes the document's encoding", async () => {
      await started();
      await opened("/a.txt", "text\n");
      await workspace.saveWithEncoding("EUC-KR");
      expect(host.named("save_document").at(-1)?.args).toMatchObject({ path: "/a.txt", encoding: "EUC-KR" });
      expect([workspace.encoding, host.encodings.get("/a.txt")]).toEqual(["EUC-KR", "EUC-KR"]);
    });

    it("of an untitled document asks where first; cancelled, nothing changes", async () => {
      await started();
      type("draft");
      await workspace.saveWithEncoding("Big5");
      expect([workspace.encoding, host.named("save_document")]).toEqual(["UTF-8", []]);
      host.answers.save.push("/d.txt");
      await workspace.saveWithEncoding("Big5");
      expect([workspace.filePath, workspace.encoding, host.files.get("/d.txt")]).toEqual([
        "/d.txt",
        "Big5",
        "draft",
      ]);
    });

    it("that fails keeps the encoding the document had", async () => {
      host.failingWrites.set("/a.txt", "Permission denied (os error 13)");
      await started();
      await opened("/a.txt", "text");
      await workspace.saveWithEncoding("KOI8-R");
      expect(host.boxes()).toEqual(["Failed to save file:\nPermission denied (os error 13)"]);
      expect(workspace.encoding).toBe("UTF-8");
    });
  });
});

describe("files dropped on the window", () => {
  it("show the overlay while over the window and open only the first of three on drop", async () => {
    for (const name of ["/d/1.txt", "/d/2.txt", "/d/3.txt"]) host.files.set(name, name);
    await started();
    emitNativeEvent("drag-drop", { type: "enter", paths: ["/d/1.txt"] });
    expect(workspace.isDragOver).toBe(false);
    emitNativeEvent("drag-drop", { type: "over", position: { x: 5, y: 5 } });
    expect(workspace.isDragOver).toBe(true);
    emitNativeEvent("drag-drop", { type: "leave" });
    expect(workspace.isDragOver).toBe(false);
    emitNativeEvent("drag-drop", { type: "over", position: { x: 5, y: 5 } });
    emitNativeEvent("drag-drop", { type: "drop", paths: ["/d/1.txt", "/d/2.txt", "/d/3.txt"] });
    expect(workspace.isDragOver).toBe(false);
    await idle();
    expect(host.named("open_document").map((call) => call.args.path)).toEqual(["/d/1.txt"]);
    expect(workspace.filePath).toBe("/d/1.txt");
  });

  it("on a dirty document ask first, and No keeps it", async () => {
    host.files.set("/d/1.txt", "1");
    await started();
    type("mine");
    emitNativeEvent("drag-drop", { type: "drop", paths: ["/d/1.txt"] });
    await idle();
    expect(host.boxes()).toEqual(["You have unsaved changes. Continue?"]);
    expect(host.named("open_document")).toEqual([]);
    expect(workspace.isDirty).toBe(true);
  });

  it("a drop without paths does nothing", async () => {
    await started();
    emitNativeEvent("drag-drop", { type: "drop", paths: [] });
    await idle();
    expect(host.named("open_document")).toEqual([]);
  });
});

describe("closing", () => {
  it("the close button ends a clean window without a question", async () => {
    await started();
    await workspace.requestClose();
    expect(host.boxes()).toEqual([]);
    expect(host.named("shell:window.destroy")).toHaveLength(1);
  });

  it("the close button on a dirty document asks with named buttons; Cancel keeps the window, Don't Save ends it", async () => {
    await started();
    type("x");
    host.answers.choose.push(closeButton.cancel, closeButton.discard);
    await workspace.requestClose();
    expect(host.named("shell:window.destroy")).toEqual([]);
    await workspace.requestClose();
    expect(host.boxes()).toEqual([
      "Save the changes to Untitled before closing?",
      "Save the changes to Untitled before closing?",
    ]);
    expect(host.named("shell:dialog.choose")[0]?.args).toEqual({
      message: "Save the changes to Untitled before closing?",
      title: "korvane",
      kind: "warning",
      buttons: ["Do_n't Save", "_Cancel", "_Save"],
      cancel: closeButton.cancel,
      default: closeButton.save,
    });
    expect(host.named("shell:window.destroy")).toHaveLength(1);
    expect(host.named("save_document")).toEqual([]);
  });

  it("Save writes a named document and then ends the window", async () => {
    host.files.set("/d/a.txt", "a");
    await started();
    await workspace.openPath("/d/a.txt");
    await idle();
    editor.text = "a";
    type(" more");
    host.answers.choose.push(closeButton.save);
    await workspace.requestClose();
    expect(host.boxes()).toEqual(["Save the changes to a.txt before closing?"]);
    expect(host.files.get("/d/a.txt")).toBe("a more");
    expect(host.named("shell:window.destroy")).toHaveLength(1);
  });

  it.each<[string, unknown[], string | undefined, number]>([
    ["Save As cancelled keeps the window", [null], undefined, 0],
    ["Save As to a name writes there and ends the window", ["/d/new.txt"], "x", 1],
  ])("Save on an untitled document goes through Save As: %s", async (_, saveAnswers, written, destroyed) => {
    await started();
    type("x");
    host.answers.choose.push(closeButton.save);
    host.answers.save.push(...saveAnswers);
    await workspace.requestClose();
    expect(host.named("shell:dialog.save")).toHaveLength(1);
    expect(host.files.get("/d/new.txt")).toBe(written);
    expect(host.named("shell:window.destroy")).toHaveLength(destroyed);
  });

  it("a save that fails keeps the window and its unsaved text", async () => {
    host.files.set("/d/a.txt", "a");
    await started();
    await workspace.openPath("/d/a.txt");
    type("mine");
    host.failingWrites.set("/d/a.txt", "No space left on device (os error 28)");
    host.answers.choose.push(closeButton.save);
    await workspace.requestClose();
    expect(host.named("shell:window.destroy")).toEqual([]);
    expect(host.boxes()).toEqual([
      "Save the changes to a.txt before closing?",
      "Failed to save file:\nNo space left on device (os error 28)",
    ]);
    expect(workspace.isDirty).toBe(true);
  });

  it("a system close request on a clean window lets the shell close it", async () => {
    await started();
    emitNativeEvent("close-requested", {});
    await idle();
    expect(host.named("shell:window.close")).toHaveLength(1);
    expect(host.boxes()).toEqual([]);
  });

  it("a system close request on a dirty window is held; Cancel keeps it, and a second request asks no second question", async () => {
    await started();
    type("x");
    host.hold("shell:dialog.choose");
    emitNativeEvent("close-requested", {});
    await settle();
    emitNativeEvent("close-requested", {});
    await settle();
    host.answers.choose.push(closeButton.cancel);
    host.release("shell:dialog.choose");
    await idle();
    expect(host.boxes()).toEqual(["Save the changes to Untitled before closing?"]);
    expect(host.named("shell:window.close")).toEqual([]);
    expect(host.named("shell:window.destroy")).toEqual([]);

    host.answers.choose.push(closeButton.discard);
    emitNativeEvent("close-requested", {});
    await idle();
    expect(host.named("shell:window.destroy")).toHaveLength(1);
  });
});

describe("panels and keys", () => {
  it("Escape closes help first, then the recent list, the theme editor and the settings panel", async () => {
    await started();
    workspace.showSettings = true;
    workspace.showThemeEditor = true;
    workspace.showRecent = true;
    key({ key: "F1" });
    const seen: string[] = [];
    const flags = () =>
      [
        workspace.showHelp && "help",
        workspace.showRecent && "recent",
        workspace.showThemeEditor && "theme",
        workspace.showSettings && "settings",
      ]
        .filter(Boolean)
        .join(",");
    for (let i = 0; i < 5; i++) {
      seen.push(flags());
      key({ key: "Escape" });
    }
    expect(seen).toEqual([
      "help,recent,theme,settings",
      "recent,theme,settings",
      "theme,settings",
      "settings",
      "",
    ]);
  });

  it.each<[string, (workspace: Workspace) => void]>([
    ["Escape on the recent list", (w) => ((w.showRecent = true), key({ key: "Escape" }))],
    ["Escape on the theme editor", (w) => (w.openThemeEditor(), key({ key: "Escape" }))],
    ["Escape on the settings panel", (w) => ((w.showSettings = true), key({ key: "Escape" }))],
    ["Ctrl+, closing the settings panel", (w) => ((w.showSettings = true), key({ key: ",", ctrlKey: true }))],
    [
      "Ctrl+Alt+S closing the settings panel",
      (w) => ((w.showSettings = true), key({ key: "s", ctrlKey: true, altKey: true })),
    ],
    [
      "the toolbar's button closing the settings panel",
      (w) => ((w.showSettings = true), w.toggleSettingsFromToolbar()),
    ],
    ["the theme editor's ✕", (w) => (w.openThemeEditor(), w.closeThemeEditor())],
  ])("%s gives the keyboard back to the text", async (_name, close) => {
    await started();
    editor.focused = false;
    close(workspace);
    expect([workspace.showRecent, workspace.showThemeEditor, workspace.showSettings]).toEqual([
      false,
      false,
      false,
    ]);
    expect(editor.focused).toBe(true);
  });

  it("F1 opens the help and never closes it", async () => {
    await started();
    expect(key({ key: "F1" }).defaultPrevented).toBe(true);
    key({ key: "F1" });
    expect(workspace.showHelp).toBe(true);
  });

  it("Ctrl+, with the theme editor open shows both; the toolbar's button closes the theme editor", async () => {
    await started();
    workspace.openThemeEditor();
    key({ key: ",", ctrlKey: true });
    expect([workspace.showSettings, workspace.showThemeEditor, workspace.sidePanelOpen]).toEqual([
      true,
      true,
      true,
    ]);
    workspace.toggleSettingsFromToolbar();
    workspace.toggleSettingsFromToolbar();
    expect([workspace.showSettings, workspace.showThemeEditor]).toEqual([true, false]);
    workspace.openThemeEditor();
    expect([workspace.showSettings, workspace.showThemeEditor]).toEqual([false, true]);
  });

  it("panels that do not exist yet are never opened", async () => {
    await started({ settings: false, themeEditor: false, help: false });
    key({ key: "F1" });
    key({ key: ",", ctrlKey: true });
    workspace.toggleSettingsFromToolbar();
    workspace.openThemeEditor();
    expect([
      workspace.showHelp,
      workspace.showSettings,
      workspace.showThemeEditor,
      workspace.sidePanelOpen,
    ]).toEqual([false, false, false, false]);
  });

  it("a Tab the text took, or one inside a composition, moves no focus", async () => {
    await started();
    const stop = document.body.appendChild(document.createElement("button"));
    for (const init of [{}, { isComposing: true }]) {
      const event = new KeyboardEvent("keydown", { key: "Tab", cancelable: true, ...init });
      if (!init.isComposing) event.preventDefault();
      workspace.handleKey(event);
      expect(document.activeElement).not.toBe(stop);
    }
    workspace.handleKey(new KeyboardEvent("keydown", { key: "Tab", cancelable: true }));
    expect(document.activeElement).toBe(stop);
  });

  it("a composition dropped leaves the document as clean, or as dirty, as it was before it", async () => {
    await started();
    workspace.handleCompositionStart();
    workspace.handleEdit();
    expect(workspace.isDirty).toBe(true);
    workspace.handleCompositionDropped();
    expect(workspace.isDirty).toBe(false);
    workspace.handleEdit();
    workspace.handleCompositionStart();
    workspace.handleEdit();
    workspace.handleCompositionDropped();
    expect(workspace.isDirty).toBe(true);
  });

  it("Ctrl+F toggles the search panel of the view", async () => {
    await started();
    key({ key: "f", ctrlKey: true });
    key({ key: "F", ctrlKey: true, shiftKey: true });
    expect(editor.searches).toBe(2);
  });

  it("keys without Ctrl do nothing and keep their default", async () => {
    await started();
    const event = key({ key: "s" });
    expect(event.defaultPrevented).toBe(false);
    expect(host.named("shell:dialog.save")).toEqual([]);
  });

  it("dragging the panel handle follows the pointer within 200 to 600 px and ends on release", async () => {
    await started();
    workspace.beginPanelResize(900);
    expect(document.body.classList.contains("resizing")).toBe(true);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 850 }));
    expect(workspace.panelWidth).toBe(330);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 100 }));
    expect(workspace.panelWidth).toBe(600);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 1200 }));
    expect(workspace.panelWidth).toBe(200);
    window.dispatchEvent(new MouseEvent("mouseup"));
    expect([workspace.resizing, document.body.classList.contains("resizing")]).toEqual([false, false]);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 850 }));
    expect(workspace.panelWidth).toBe(200);
  });
});

describe("the status figures", () => {
  it("follow the view's cursor reports", async () => {
    await started();
    workspace.handleCursor(3, 7, 1234);
    expect([workspace.cursorLine, workspace.cursorColumn, workspace.charCount]).toEqual([3, 7, 1234]);
  });
});

describe("the host's copy of the document", () => {
  const copy = () => [host.document.text.toString(), host.document.path, host.document.dirty];

  it("follows every key at once, with no pause in typing, and a save makes it clean", async () => {
    await started();
    type("a");
    type("b");
    await settle();
    expect(copy()).toEqual(["ab", null, true]);
    expect(host.named("replace_document")).toEqual([]);

    host.answers.save.push("/d/a.txt");
    await workspace.saveDocument();
    await idle();
    expect(copy()).toEqual(["ab", "/d/a.txt", false]);
    expect(host.named("save_document")[0]?.args).not.toHaveProperty("content");
  });

  it("adopts an opened file without its text crossing again, and New makes it empty", async () => {
    host.files.set("/d/notes.txt", "old\r\nline");
    await started();
    await workspace.openPath("/d/notes.txt");
    expect(host.named("adopt_document")).toHaveLength(1);
    expect(copy()).toEqual(["old\nline", "/d/notes.txt", false]);
    editor.text = "old\nline";
    type("!");
    await settle();
    expect(copy()).toEqual(["old\nline!", "/d/notes.txt", true]);

    host.answers.ask.push(true);
    await workspace.newDocument();
    await idle();
    expect(copy()).toEqual(["", null, false]);
    expect(host.named("replace_document").map((call) => call.args.text)).toEqual([""]);
  });

  it("takes back the earlier content an unfinished save left without its text crossing again, unsaved", async () => {
    host.files.set("/d/a.txt", "cut sh");
    host.files.set("/d/.a.txt.backup", "the earlier text");
    host.leftovers.set("/d/a.txt", { path: "/d/.a.txt.backup", modified: 0 });
    host.answers.ask.push(true);
    await started();
    await workspace.openPath("/d/a.txt");
    await idle();
    expect([workspace.content.toString(), workspace.isDirty]).toEqual(["the earlier text", true]);
    expect(copy()).toEqual(["the earlier text", "/d/a.txt", true]);
    expect(host.named("replace_document")).toEqual([]);
  });

  it("hears of a line end chosen as an unsaved change, though the text stayed", async () => {
    host.files.set("/d/a.txt", "a");
    await started();
    await workspace.openPath("/d/a.txt");
    workspace.setLineEnding("CRLF");
    await idle();
    expect([host.document.lineEnding, host.document.dirty]).toEqual(["CRLF", true]);
  });

  it("is taken back after a reload as an unsaved document with its path and format, and edits go on from it", async () => {
    Object.assign(host.document, { path: "/d/notes.txt", encoding: "Shift_JIS", lineEnding: "CRLF" });
    host.document.version = 41;
    host.document.answer({ cmd: "describe_document", args: { ...host.document, dirty: true } });
    host.document.answer({
      cmd: "change_document",
      args: { base: 41, version: 42, changes: [[0, "rescued", "text"]], cursor: 9 },
    });
    await started();
    expect([
      workspace.filePath,
      workspace.content.toString(),
      workspace.isDirty,
      workspace.encoding,
      workspace.lineEnding,
    ]).toEqual(["/d/notes.txt", "rescued\ntext", true, "Shift_JIS", "CRLF"]);
    expect(host.lastTitle()).toBe("* notes.txt — korvane");
    // The cursor goes back where the last edit left it; the host kept watching the file.
    expect([editor.cursorPlaces, host.named("watch_document")]).toEqual([[9], []]);
    editor.text = workspace.content.toString();
    type("!");
    await settle();
    expect(host.named("change_document").at(-1)?.args).toMatchObject({ base: 42, version: 43 });
    expect(host.document.text.toString()).toBe("rescued\ntext!");
    expect(host.named("replace_document")).toEqual([]);
  });

  /** Hands `draft` over at start, the host's copy seeded with it at version 0 as the program seeds it. */
  function startWithDraft(draft: RestoredDraft): void {
    host.startFile = draft;
    const { text, path, encoding, lineEnding } = draft;
    host.document.answer({
      cmd: "replace_document",
      args: { version: 0, text, path, encoding, lineEnding, dirty: true },
    });
  }

  /** A draft of `path` whose file another program changed as `diskChange` said since it was written. */
  const draftOf = (path: string, diskChange: RestoredDraft["diskChange"]): RestoredDraft => ({
    kind: "draft",
    path,
    text: "draft",
    encoding: "UTF-8",
    lineEnding: "LF",
    cursor: 5,
    time: 0,
    diskChange,
  });

  it("shows a draft left by an ended window unsaved, in its format, until a save writes its file", async () => {
    startWithDraft({
      kind: "draft",
      path: "/d/sjis.txt",
      text: "下書き\n",
      encoding: "Shift_JIS",
      lineEnding: "CRLF",
      cursor: 2,
      time: Date.UTC(2026, 0, 2, 3, 4),
      diskChange: null,
    });
    await started();
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty]).toEqual([
      "/d/sjis.txt",
      "下書き\n",
      true,
    ]);
    expect([workspace.encoding, workspace.lineEnding]).toEqual(["Shift_JIS", "CRLF"]);
    expect(workspace.restoredFrom).toMatch(/\d{1,2}:\d{2}/);
    expect([host.boxes(), editor.cursorPlaces]).toEqual([[], [2]]);
    // The host watches the draft's file as it was when the draft was written, and holds its text.
    expect([host.named("watch_document"), host.named("replace_document")]).toEqual([[], []]);

    editor.text = workspace.content.toString();
    await workspace.saveDocument();
    await idle();
    expect(host.named("save_document").map((call) => call.args)).toEqual([
      expect.objectContaining({ path: "/d/sjis.txt", encoding: "Shift_JIS", lineEnding: "CRLF" }),
    ]);
    expect(host.files.get("/d/sjis.txt")).toBe("下書き\r\n");
    expect([workspace.isDirty, workspace.restoredFrom, host.document.dirty]).toEqual([false, null, false]);
  });

  it("shows the bar for a draft whose file another program changed since, and asks nothing", async () => {
    host.files.set("/d/a.txt", "theirs");
    startWithDraft(draftOf("/d/a.txt", "changed"));
    await started();
    await idle();
    expect([workspace.diskChangeBar, workspace.isDirty, host.boxes()]).toEqual([true, true, []]);
    expect([host.named("save_document"), host.files.get("/d/a.txt")]).toEqual([[], "theirs"]);
  });

  it("marks a draft whose file was removed since as deleted", async () => {
    startWithDraft(draftOf("/d/gone.txt", "deleted"));
    await started();
    expect([workspace.isDirty, workspace.deletedOnDisk, host.lastTitle()]).toEqual([
      true,
      true,
      "* gone.txt (deleted) — korvane",
    ]);
  });

  it("lets the host's copy count as saved when the user quits without saving, so no draft of it outlives the window", async () => {
    await started();
    type("thrown away");
    await settle();
    expect(host.document.dirty).toBe(true);
    host.answers.choose.push(closeButton.discard);
    await workspace.requestClose();
    await idle();
    expect(host.document.dirty).toBe(false);
  });

  it.each<[string, unknown, string | null]>([
    ["nothing was typed", undefined, null],
    ["a text without its document", "rescued", "/d/saved.txt"],
    [
      "a text that is not text",
      { path: null, text: 5, encoding: "UTF-8", lineEnding: "LF", cursor: 0, version: 1 },
      "/d/saved.txt",
    ],
  ])("starts untitled and clean when %s", async (_, answer, path) => {
    Object.assign(host.document, { path, dirty: path !== null });
    host.recoverAnswer = answer;
    await started();
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty]).toEqual([null, "", false]);
  });

  it("opens a saved file again in its encoding, with the cursor where it was, as the editor's only document", async () => {
    host.files.set("/d/saved.txt", "hello world");
    Object.assign(host.document, { path: "/d/saved.txt", encoding: "Shift_JIS", cursor: 6, dirty: false });
    host.hold("read_opened_piece");
    await started();
    expect(workspace.starting).toBe(true);
    host.release("read_opened_piece");
    await idle();
    expect([workspace.filePath, workspace.content.toString(), workspace.isDirty, workspace.encoding]).toEqual(
      ["/d/saved.txt", "hello world", false, "Shift_JIS"],
    );
    expect(host.named("open_document").map((call) => call.args)).toEqual([
      { path: "/d/saved.txt", encoding: "Shift_JIS" },
    ]);
    expect([editor.cursorPlaces, workspace.starting, host.boxes()]).toEqual([[6], false, []]);
  });

  it("leaves the saved file when another document came meanwhile", async () => {
    host.files.set("/d/saved.txt", "saved");
    host.files.set("/d/named.txt", "named at start");
    Object.assign(host.document, { path: "/d/saved.txt", dirty: false });
    host.startFile = { path: "/d/named.txt", kind: "file" };
    await started();
    expect(host.named("open_document").map((call) => call.args.path)).toEqual(["/d/named.txt"]);
    expect(workspace.filePath).toBe("/d/named.txt");
  });

  it("never replaces text typed before the host's copy arrived", async () => {
    host.recoverAnswer = {
      path: null,
      text: "rescued",
      encoding: "UTF-8",
      lineEnding: "LF",
      cursor: 0,
      version: 5,
    };
    host.hold("recover_document");
    await started();
    type("typed first");
    host.release("recover_document");
    await idle();
    expect([workspace.content.toString(), editor.text, workspace.isDirty]).toEqual(["", "typed first", true]);
  });
});

describe("the document's file changed by another program", () => {
  const overwrite = "The file has changed on disk since it was opened. Overwrite it with your version?";

  async function openEdited(): Promise<void> {
    host.files.set("/d/a.txt", "theirs");
    await started();
    await workspace.openPath("/d/a.txt");
    await idle();
    editor.text = "theirs";
    type(" mine");
  }

  it("is watched from Open on, and not after New", async () => {
    host.files.set("/d/a.txt", "a");
    await started();
    await workspace.openPath("/d/a.txt");
    await workspace.newDocument();
    expect(host.named("watch_document").map((call) => call.args.path)).toEqual(["/d/a.txt", null]);
  });

  it("a save that finds it changed asks Overwrite, Compare or Cancel, and Overwrite writes over it", async () => {
    await openEdited();
    host.changedOnDisk.add("/d/a.txt");
    host.answers.choose = [saveOverChangeButton.overwrite];
    await workspace.saveDocument();
    await idle();
    expect(host.boxes()).toEqual([overwrite]);
    expect(host.named("shell:dialog.choose")[0]?.args).toMatchObject({
      buttons: ["_Overwrite", "Co_mpare", "_Cancel"],
      cancel: saveOverChangeButton.cancel,
      default: saveOverChangeButton.cancel,
    });
    expect(host.named("save_document").map((call) => call.args.overwrite)).toEqual([undefined, true]);
    expect([host.files.get("/d/a.txt"), workspace.isDirty]).toEqual(["theirs mine", false]);
  });

  it("a save that finds it changed writes nothing on Cancel", async () => {
    await openEdited();
    host.changedOnDisk.add("/d/a.txt");
    await workspace.saveDocument();
    await idle();
    expect(host.boxes()).toEqual([overwrite]);
    expect([host.files.get("/d/a.txt"), workspace.isDirty]).toEqual(["theirs", true]);
  });

  it("a change under unsaved edits shows the bar; its Reload reads the file and the bar goes", async () => {
    await openEdited();
    host.files.set("/d/a.txt", "changed twice");
    emitNativeEvent("document-changed-on-disk", { path: "/d/a.txt", kind: "changed" });
    emitNativeEvent("document-changed-on-disk", { path: "/d/a.txt", kind: "changed" });
    await idle();
    expect([workspace.diskChangeBar, host.boxes(), workspace.isDirty]).toEqual([true, [], true]);
    await workspace.diskChanges.reload();
    await idle();
    expect([workspace.diskChangeBar, workspace.content.toString(), workspace.isDirty]).toEqual([
      false,
      "changed twice",
      false,
    ]);
  });

  it("Compare shows the file beside the text; saving the result writes it over the file", async () => {
    await openEdited();
    host.files.set("/d/a.txt", "theirs and more");
    host.changedOnDisk.add("/d/a.txt");
    emitNativeEvent("document-changed-on-disk", { path: "/d/a.txt", kind: "changed" });
    await idle();
    await workspace.diskChanges.compare();
    expect(workspace.comparison.shown).toEqual({ disk: "theirs and more", mine: "theirs mine" });
    await workspace.comparison.save("theirs and more mine");
    await idle();
    expect(workspace.comparison.shown).toBeNull();
    expect(host.named("save_document").map((call) => call.args.overwrite)).toEqual([true]);
    expect(host.files.get("/d/a.txt")).toBe("theirs and more mine");
    expect([workspace.isDirty, workspace.diskChangeBar]).toEqual([false, false]);
  });

  it("Compare closed keeps the result as unsaved text and writes nothing", async () => {
    await openEdited();
    host.files.set("/d/a.txt", "theirs and more");
    await workspace.comparison.open();
    workspace.comparison.close("theirs and more mine");
    await idle();
    expect([workspace.content.toString(), workspace.isDirty, workspace.filePath]).toEqual([
      "theirs and more mine",
      true,
      "/d/a.txt",
    ]);
    expect(host.named("replace_document").at(-1)?.args).toMatchObject({
      text: "theirs and more mine",
      dirty: true,
    });
    expect(host.files.get("/d/a.txt")).toBe("theirs and more");
  });

  it("Compare of a file that cannot be read says so and opens nothing", async () => {
    await openEdited();
    host.failingReads.set("/d/a.txt", "Permission denied (os error 13)");
    await workspace.comparison.open();
    expect(workspace.comparison.shown).toBeNull();
    expect(host.boxes()).toEqual(["Failed to open file:\nPermission denied (os error 13)"]);
  });

  it("read again in its encoding when the document is clean, with the status saying so", async () => {
    host.files.set("/d/a.txt", "old");
    host.encodings.set("/d/a.txt", "Shift_JIS");
    await started();
    await workspace.openPath("/d/a.txt");
    host.files.set("/d/a.txt", "new");
    emitNativeEvent("document-changed-on-disk", { path: "/d/a.txt", kind: "changed" });
    await vi.waitFor(() => expect(workspace.diskNotice).toBe("reloaded"), { timeout: 5_000 });
    await idle();
    expect(host.named("open_document").at(-1)?.args).toEqual({ path: "/d/a.txt", encoding: "Shift_JIS" });
    expect([workspace.content.toString(), workspace.isDirty, workspace.diskNotice]).toEqual([
      "new",
      false,
      "reloaded",
    ]);
  });

  it("removed: the text stays as unsaved changes, the title says so, and a save clears it", async () => {
    host.files.set("/d/a.txt", "kept");
    await started();
    await workspace.openPath("/d/a.txt");
    editor.text = "kept";
    emitNativeEvent("document-changed-on-disk", { path: "/d/a.txt", kind: "deleted" });
    await idle();
    expect([workspace.isDirty, host.lastTitle()]).toEqual([true, "* a.txt (deleted) — korvane"]);
    await workspace.saveDocument();
    await idle();
    expect([workspace.isDirty, host.lastTitle()]).toEqual([false, "a.txt — korvane"]);
  });
});
