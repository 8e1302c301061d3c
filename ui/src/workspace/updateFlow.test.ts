import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { setLocale } from "../i18n/locale";
import { installFakeBridge, settle, type BridgeCall } from "../shell/testBridge";
import { runUpdateFlow, updateCheckDelayMs } from "./updateFlow";
import { Workspace } from "./workspace.svelte";

/** How the fake updater and dialogs answer one run of the offer. */
interface Answers {
  /** What the check answers, or an Error it fails with. */
  check: unknown;
  /** The answers of the Yes/No questions, in the order they are asked. */
  questions?: boolean[];
  installFails?: boolean;
  restartFails?: boolean;
  settingsFail?: boolean;
}

const updaterCalls = new Set([
  "shell:updater.check",
  "shell:updater.download_and_install",
  "shell:process.restart",
  "shell:dialog.ask",
  "shell:dialog.message",
]);

let calls: BridgeCall[];
let workspace: Workspace;
let stop: (() => void) | undefined;
/** Calls whose answer waits until the test lets it go, by command name. */
const gates = new Map<string, Promise<void>>();

/** Holds back the answer to `command` until the returned function is called. */
function hold(command: string): () => void {
  let release: () => void = () => undefined;
  gates.set(command, new Promise<void>((resolve) => (release = resolve)));
  return release;
}

function answerWith(answers: Answers): void {
  const questions = [...(answers.questions ?? [])];
  calls = installFakeBridge(async (call) => {
    await gates.get(call.cmd);
    switch (call.cmd) {
      case "get_settings":
        if (answers.settingsFail) throw new Error("Permission denied (os error 13)");
        return {};
      case "shell:updater.check":
        if (answers.check instanceof Error) throw answers.check;
        return answers.check;
      case "shell:updater.download_and_install":
        if (answers.installFails) throw new Error("rejected: the signature does not match the file");
        return null;
      case "shell:process.restart":
        if (answers.restartFails) throw new Error("No such file or directory (os error 2)");
        return null;
      case "shell:dialog.ask":
        return questions.shift() ?? false;
      default:
        return null;
    }
  });
}

/** The updater, process and dialog calls made, each as its name and what it showed or sent. */
function flowCalls(): string[] {
  return calls
    .filter((call) => updaterCalls.has(call.cmd))
    .map((call) => {
      const name = call.cmd.replace(/^shell:/, "");
      if (call.cmd === "shell:dialog.ask" || call.cmd === "shell:dialog.message") {
        return `${name} ${JSON.stringify([call.args.message, call.args.title, call.args.kind])}`;
      }
      return Object.keys(call.args).length > 0 ? `${name} ${JSON.stringify(call.args)}` : name;
    });
}

beforeEach(() => {
  setLocale("en");
  gates.clear();
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});

afterEach(() => {
  stop?.();
  stop = undefined;
  vi.useRealTimers();
});

/** Starts a workspace and lets its start-up finish, short of the update timer. */
async function startWorkspace(): Promise<void> {
  workspace = new Workspace({ settings: false, themeEditor: false, help: true });
  stop = workspace.start();
  await settle();
}

/** Lets the update timer fire and the offer run to its end. */
async function runTimer(): Promise<void> {
  await vi.advanceTimersByTimeAsync(updateCheckDelayMs);
  await settle();
}

const offer = (version: string) =>
  `dialog.ask ${JSON.stringify([`korvane ${version} is available.\nDownload and install now?`, "Update Available", "info"])}`;
const unsavedQuestion = `dialog.ask ${JSON.stringify(["You have unsaved changes. Quit?", "korvane", "warning"])}`;
const release = { available: true, version: "0.2.0", currentVersion: "0.1.0", notes: "", date: "" };
const install = `updater.download_and_install ${JSON.stringify({ update: { version: "0.2.0" } })}`;

describe("the update offer", () => {
  it.each<[string, Answers & { dirty?: boolean }, string[]]>([
    ["the check fails (no network)", { check: new Error("Could not connect") }, ["updater.check"]],
    ["there is no newer version", { check: null }, ["updater.check"]],
    ["the record is not available", { check: { ...release, available: false } }, ["updater.check"]],
    ["the record says available as text", { check: { ...release, available: "true" } }, ["updater.check"]],
    ["the record has no version text", { check: { available: true } }, ["updater.check", offer("")]],
    ["the version is not text", { check: { available: true, version: 2 } }, ["updater.check", offer("")]],
    ["the user answers No", { check: release, questions: [false] }, ["updater.check", offer("0.2.0")]],
    [
      "the user answers Yes with a clean document",
      { check: release, questions: [true] },
      ["updater.check", offer("0.2.0"), install, "process.restart"],
    ],
    [
      "the user answers Yes, then No at the unsaved-changes question",
      { check: release, questions: [true, false], dirty: true },
      ["updater.check", offer("0.2.0"), install, unsavedQuestion],
    ],
    [
      "the user answers Yes, then Yes at the unsaved-changes question",
      { check: release, questions: [true, true], dirty: true },
      ["updater.check", offer("0.2.0"), install, unsavedQuestion, "process.restart"],
    ],
    [
      "the installation fails",
      { check: release, questions: [true], installFails: true },
      ["updater.check", offer("0.2.0"), install],
    ],
    [
      "the installation fails with unsaved changes",
      { check: release, questions: [true], installFails: true, dirty: true },
      ["updater.check", offer("0.2.0"), install],
    ],
    [
      "the restart fails",
      { check: release, questions: [true], restartFails: true },
      ["updater.check", offer("0.2.0"), install, "process.restart"],
    ],
  ])("when %s, makes exactly these calls and shows no message", async (_case, answers, expected) => {
    answerWith(answers);
    await startWorkspace();
    if (answers.dirty) workspace.handleEdit();
    await runTimer();
    expect(flowCalls()).toEqual(expected);
    // The window is never ended by the offer, whatever happened.
    expect(calls.filter((call) => call.cmd === "shell:window.destroy")).toEqual([]);
  });

  it("asks about unsaved work made while the new version was downloading", async () => {
    answerWith({ check: release, questions: [true, false] });
    const finishInstall = hold("shell:updater.download_and_install");
    await startWorkspace();
    await runTimer();
    expect(flowCalls().at(-1)).toBe(install);
    workspace.handleEdit();
    finishInstall();
    await settle();
    expect(flowCalls().slice(-2)).toEqual([install, unsavedQuestion]);
  });

  it("asks in the interface language of the moment", async () => {
    answerWith({ check: release, questions: [false] });
    await startWorkspace();
    workspace.setLocale("ja");
    await runTimer();
    expect(flowCalls()[1]).toBe(
      `dialog.ask ${JSON.stringify([
        "korvane 0.2.0 が利用可能です。\n今すぐダウンロードしてインストールしますか？",
        "アップデートあり",
        "info",
      ])}`,
    );
  });
});

describe("the update timer", () => {
  it.each([
    ["the settings were read", false],
    ["the settings could not be read", true],
  ])("checks once, 3 s after start, when %s", async (_case, settingsFail) => {
    answerWith({ check: release, questions: [false], settingsFail });
    await startWorkspace();
    await vi.advanceTimersByTimeAsync(updateCheckDelayMs - 1);
    expect(flowCalls()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(flowCalls()).toEqual(["updater.check", offer("0.2.0")]);
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(flowCalls()).toHaveLength(2);
  });

  it("starts only once the settings were answered", async () => {
    answerWith({ check: null });
    const answerSettings = hold("get_settings");
    await startWorkspace();
    await vi.advanceTimersByTimeAsync(2 * updateCheckDelayMs);
    expect(flowCalls()).toEqual([]);
    answerSettings();
    await settle();
    await runTimer();
    expect(flowCalls()).toEqual(["updater.check"]);
  });

  it("never checks when the page goes away before the time is up", async () => {
    answerWith({ check: release });
    await startWorkspace();
    stop?.();
    stop = undefined;
    await runTimer();
    expect(flowCalls()).toEqual([]);
  });
});

describe("runUpdateFlow", () => {
  it("never throws, whatever the workspace's side does", async () => {
    answerWith({ check: release, questions: [true] });
    await expect(
      runUpdateFlow({
        text: (key) => key,
        confirmRestart: () => Promise.reject(new Error("gone")),
      }),
    ).resolves.toBeUndefined();
    expect(flowCalls()).toEqual([
      "updater.check",
      `dialog.ask ${JSON.stringify(["update.available", "update.title", "info"])}`,
      install,
    ]);
  });
});
