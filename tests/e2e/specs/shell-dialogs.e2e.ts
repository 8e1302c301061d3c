// The shell's dialogs as the user meets them: the Yes/No question, the message
// box that does not hold the caller, the open and save dialogs, and the page's
// own alert and confirm shown as the shell's boxes. Real GTK dialogs are answered
// with the keyboard through xdotool; the automation seam's queued answers cover
// the rest, and its log (read back from the dialog widgets) shows what was built.

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  answerCloseQuestion,
  chooseInSaveDialog,
  clickOnScreen,
  typeInEditor,
  waitForEditor,
} from "../support/workspace";

interface LoggedDialog {
  kind: string;
  title: string;
  message?: string;
  type?: string;
  filters?: { name: string; patterns: string[] }[];
  currentName?: string;
  overwriteConfirmation?: boolean;
  selectMultiple?: boolean;
  buttons?: string[];
  answered: "shown" | "queued";
}

let app: Korvane;
let folder: string;

beforeEach(async () => {
  folder = mkdtempSync(join(tmpdir(), "korvane-dialogs-"));
  app = await launchKorvane();
});

afterEach(async () => {
  await app.end();
  rmSync(folder, { recursive: true, force: true });
});

/** The program's visible windows other than the main one. */
function dialogWindows(): string[] {
  try {
    return x11("xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)])
      .split("\n")
      .filter((id) => id !== "" && id !== app.windowId);
  } catch {
    return [];
  }
}

/** Waits for one dialog window and gives it the keyboard. */
async function waitForDialog(): Promise<string> {
  let found = "";
  const shown = await poll(() => {
    found = dialogWindows()[0] ?? "";
    return found !== "";
  }, 15_000);
  expect(shown, "a dialog window appeared").toBe(true);
  x11("xdotool", ["windowactivate", "--sync", found]);
  return found;
}

async function dialogsGone(): Promise<boolean> {
  return poll(() => dialogWindows().length === 0, 10_000);
}

function typeKeys(...steps: (string | { text: string })[]) {
  for (const step of steps) {
    if (typeof step === "string") x11("xdotool", ["key", "--clearmodifiers", step]);
    else x11("xdotool", ["type", "--delay", "20", step.text]);
  }
}

/**
 * Presses `key` in the frontmost dialog until `done` holds: GTK's file chooser
 * ignores Return while it is still reading the typed folder, so one press after
 * typing is not always enough.
 */
async function pressUntil(key: string, done: () => boolean, titled?: string): Promise<boolean> {
  return poll(
    () => {
      if (done()) return true;
      const front = dialogWindows().find(
        (id) => titled === undefined || x11("xdotool", ["getwindowname", id]) === titled,
      );
      if (front) {
        try {
          x11("xdotool", ["windowactivate", "--sync", front]);
          x11("xdotool", ["key", "--clearmodifiers", key]);
        } catch {
          // The dialog closed between the search and the key press.
        }
      }
      return false;
    },
    20_000,
    700,
  );
}

const log = () => app.invoke<LoggedDialog[]>("shell:automation.dialog_log");

describe("the question box", () => {
  it.each([
    { answer: "alt+y", expected: true, title: "Unsaved changes", kind: "warning" },
    { answer: "alt+n", expected: false, title: "Update available", kind: "info" },
  ])("answers $expected when the user presses $answer, titled and typed as asked", async (row) => {
    let settled = false;
    const answer = app.invoke("shell:dialog.ask", { message: "Go on?", title: row.title, kind: row.kind });
    void answer.finally(() => (settled = true)).catch(() => undefined);
    const dialog = await waitForDialog();
    expect(x11("xdotool", ["getwindowname", dialog])).toBe(row.title);
    expect(await pressUntil(row.answer, () => settled)).toBe(true);
    await expect(answer).resolves.toBe(row.expected);
    expect(await dialogsGone()).toBe(true);
    expect(await log()).toEqual([
      { kind: "ask", title: row.title, message: "Go on?", type: row.kind, answered: "shown" },
    ]);
  });

  it("shows a title of millions of characters cut short instead of ending the program", async () => {
    const title = "t".repeat(17_000_000);
    let settled = false;
    const answer = app.invoke("shell:dialog.ask", { message: "m".repeat(17_000_000), title, kind: "info" });
    void answer.finally(() => (settled = true)).catch(() => undefined);
    const dialog = await waitForDialog();
    expect(x11("xdotool", ["getwindowname", dialog])).toBe(`${"t".repeat(999)}…`);
    expect(await pressUntil("alt+n", () => settled)).toBe(true);
    await expect(answer).resolves.toBe(false);
    const [entry] = await log();
    expect(entry!.message).toBe(`${"m".repeat(9999)}…`);
  });

  it("refuses a kind it does not know", async () => {
    await expect(app.invoke("shell:dialog.ask", { message: "?", title: "t", kind: "error" })).rejects.toMatch(
      /`kind`/,
    );
  });
});

describe("the question with named buttons", () => {
  const buttons = ["Do_n't Save", "_Cancel", "_Save"];

  it.each([
    { key: "alt+s", expected: 2, pressed: "Save by its mnemonic" },
    { key: "alt+n", expected: 0, pressed: "Don't Save by its mnemonic" },
    { key: "Escape", expected: 1, pressed: "Escape, the safe choice" },
    { key: "Return", expected: 2, pressed: "Return, the default button" },
  ])("answers the button's index for $pressed", async (row) => {
    let settled = false;
    const answer = app.invoke("shell:dialog.choose", {
      message: "Save the changes?",
      title: "korvane",
      kind: "warning",
      buttons,
      cancel: 1,
      default: 2,
    });
    void answer.finally(() => (settled = true)).catch(() => undefined);
    const dialog = await waitForDialog();
    expect(x11("xdotool", ["getwindowname", dialog])).toBe("korvane");
    expect(await pressUntil(row.key, () => settled)).toBe(true);
    await expect(answer).resolves.toBe(row.expected);
    expect(await dialogsGone()).toBe(true);
    expect(await log()).toEqual([
      {
        kind: "choose",
        title: "korvane",
        message: "Save the changes?",
        type: "warning",
        buttons,
        answered: "shown",
      },
    ]);
  });

  it.each([
    { name: "one button", args: { buttons: ["_Only"], cancel: 0, default: 0 }, key: "buttons" },
    { name: "an empty label", args: { buttons: ["_Yes", ""], cancel: 0, default: 0 }, key: "buttons" },
    {
      name: "a safe choice that is no button",
      args: { buttons: ["_A", "_B"], cancel: 2, default: 0 },
      key: "cancel",
    },
    {
      name: "a default that is no button",
      args: { buttons: ["_A", "_B"], cancel: 0, default: -1 },
      key: "default",
    },
  ])("refuses $name before showing anything", async ({ args, key }) => {
    await expect(
      app.invoke("shell:dialog.choose", { message: "?", title: null, kind: "info", ...args }),
    ).rejects.toMatch(new RegExp(`\`${key}\``));
    expect(await log()).toEqual([]);
  });
});

describe("closing a window with unsaved changes", () => {
  const closeButton = '.titlebar button[aria-label="Close"]';

  it("Save on an untitled document goes through Save As, writes the file and ends the window", async () => {
    const chosen = join(folder, "kept.txt");
    await waitForEditor(app);
    await typeInEditor(app, "worth keeping");
    await clickOnScreen(app, closeButton);
    await answerCloseQuestion(app, "save");
    await chooseInSaveDialog(app, chosen);
    expect(await app.exitStatus()).toBe(0);
    expect(readFileSync(chosen, "utf8")).toBe("worth keeping");
  });
});

describe("the message box", () => {
  it("lets the caller go on while it stays open until dismissed", async () => {
    await expect(app.invoke("shell:dialog.message", { message: "Could not save" })).resolves.toBeNull();
    const box = await waitForDialog();
    expect(x11("xdotool", ["getwindowname", box])).toBe("korvane");
    // The page keeps working while the box is open.
    await expect(app.invoke("shell:window.is_maximized")).resolves.toBe(false);
    expect(await pressUntil("Return", () => dialogWindows().length === 0)).toBe(true);
    const [entry] = await log();
    expect(entry).toMatchObject({ kind: "message", message: "Could not save", answered: "shown" });
  });
});

describe("the open and save dialogs", () => {
  it("open answers the file the user typed, and null when cancelled", async () => {
    const chosen = join(folder, "notes with space.md");
    writeFileSync(chosen, "# notes\n");
    const filters = [{ name: "All files", extensions: ["*"] }];

    const opened = app.invoke("shell:dialog.open", { filters });
    expect(x11("xdotool", ["getwindowname", await waitForDialog()])).toBe("Open File");
    typeKeys("ctrl+l", { text: chosen });
    expect(await pressUntil("Return", () => dialogWindows().length === 0)).toBe(true);
    await expect(opened).resolves.toBe(chosen);

    const cancelled = app.invoke("shell:dialog.open", { filters });
    await waitForDialog();
    expect(await pressUntil("Escape", () => dialogWindows().length === 0)).toBe(true);
    await expect(cancelled).resolves.toBeNull();
  });

  it("save answers the typed path, and null when cancelled", async () => {
    const fresh = join(folder, "fresh.txt");
    const saved = app.invoke("shell:dialog.save", { filters: [{ name: "Text", extensions: ["txt"] }] });
    expect(x11("xdotool", ["getwindowname", await waitForDialog()])).toBe("Save File");
    typeKeys("ctrl+a", { text: fresh });
    expect(await pressUntil("Return", () => dialogWindows().length === 0)).toBe(true);
    await expect(saved).resolves.toBe(fresh);

    const cancelled = app.invoke("shell:dialog.save", { filters: [] });
    await waitForDialog();
    expect(await pressUntil("Escape", () => dialogWindows().length === 0)).toBe(true);
    await expect(cancelled).resolves.toBeNull();
  });

  it("lists the filters in the given order, any-file as *, with single selection", async () => {
    await app.invoke("shell:automation.queue_dialog_answer", { kind: "open", value: null });
    await app.invoke("shell:automation.queue_dialog_answer", {
      kind: "save",
      value: "/tmp/x.korvane-theme.json",
    });
    const filters = [
      { name: "Theme files", extensions: ["korvane-theme.json", "json"] },
      { name: "Markdown", extensions: ["md"] },
      { name: "All files", extensions: ["*"] },
    ];
    await expect(app.invoke("shell:dialog.open", { filters })).resolves.toBeNull();
    await expect(
      app.invoke("shell:dialog.save", {
        filters: filters.slice(1),
        default_path: "Dark copy.korvane-theme.json",
      }),
    ).resolves.toBe("/tmp/x.korvane-theme.json");

    const [open, save] = await log();
    expect(open).toEqual({
      kind: "open",
      title: "Open File",
      filters: [
        {
          name: "Theme files",
          patterns: [
            "*.[kK][oO][rR][vV][aA][nN][eE]-[tT][hH][eE][mM][eE].[jJ][sS][oO][nN]",
            "*.[jJ][sS][oO][nN]",
          ],
        },
        { name: "Markdown", patterns: ["*.[mM][dD]"] },
        { name: "All files", patterns: ["*"] },
      ],
      selectMultiple: false,
      overwriteConfirmation: false,
      answered: "queued",
    });
    expect(save).toMatchObject({
      kind: "save",
      filters: open!.filters!.slice(1),
      currentName: "Dark copy.korvane-theme.json",
      overwriteConfirmation: true,
      answered: "queued",
    });
  });

  it("refuses filters of the wrong shape before showing anything", async () => {
    await expect(app.invoke("shell:dialog.open", { filters: [{ name: "No list" }] })).rejects.toMatch(
      /`filters`/,
    );
    await expect(app.invoke("shell:dialog.open", { filters: "txt" })).rejects.toMatch(/`filters`/);
    expect(await log()).toEqual([]);
  });
});

describe("the page's own boxes", () => {
  // A WebDriver command sent while a page box is open would answer the box itself,
  // so the box is opened from a timer and nothing is sent until the user answered.
  it.each([
    { call: "alert", key: "Return", expected: null },
    { call: "confirm", key: "Return", expected: true },
    { call: "confirm", key: "Escape", expected: false },
  ])("$call shows as the shell's box and answers $expected for $key", async (row) => {
    await app.inPage((call: string) => {
      const page = window as unknown as Record<string, unknown>;
      page.boxAnswer = "pending";
      setTimeout(() => {
        const answer = call === "alert" ? alert("Plain alert") : confirm("Really?");
        page.boxAnswer = answer === undefined ? null : answer;
      }, 300);
    }, row.call);
    const box = await waitForDialog();
    expect(x11("xdotool", ["getwindowname", box])).toBe("korvane");
    expect(await pressUntil(row.key, () => dialogWindows().length === 0)).toBe(true);
    await expect(app.inPage(() => (window as unknown as Record<string, unknown>).boxAnswer)).resolves.toBe(
      row.expected,
    );
    const [entry] = await log();
    expect(entry).toMatchObject({
      kind: row.call,
      message: row.call === "alert" ? "Plain alert" : "Really?",
      answered: "shown",
    });
  });
});
