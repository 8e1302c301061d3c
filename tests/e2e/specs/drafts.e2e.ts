// Unsaved changes outlive the process in the real program: the draft it keeps on disk while
// the document is dirty opens again at the next start after a kill -9 or a SIGTERM, unsaved and
// with its path and its cursor, and Ctrl+S then writes the original file, asking first when
// another program changed that file since; a running window's draft is never taken by another. Every run keeps its drafts in a state folder of the test's own.

import { spawnSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { alive, poll, stopPid } from "../support/processes.mjs";
import {
  answerCloseQuestion,
  clickOnScreen,
  dialogLog,
  editorText,
  pressCtrl,
  pressUntilClosed,
  statusBar,
  typeInEditor,
  waitForDialog,
  waitForEditor,
  waitForTitle,
} from "../support/workspace";

let apps: Korvane[] = [];
/** Draft ids whose windows no WebDriver session drives: their processes are ended by id after each test. */
let plantedIds: string[] = [];
let folder: string;
let stateDir: string;
let draftsDir: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-drafts-"));
  stateDir = join(folder, "state");
  draftsDir = join(stateDir, "com.korvane.app", "drafts");
});

afterEach(async () => {
  for (const app of apps.splice(0)) await app.end();
  for (const id of plantedIds.splice(0)) {
    const found = spawnSync("pgrep", ["-f", "--", `--restore-draft=${id}`], { encoding: "utf8" });
    for (const pid of found.stdout.split("\n").filter((line) => line !== "")) await stopPid(Number(pid));
  }
  rmSync(folder, { recursive: true, force: true });
});

/** Starts the program on `args` with the test's state folder, once the editor has the keyboard. */
async function start(args: string[] = []): Promise<Korvane> {
  const app = await launchKorvane({ args, env: { XDG_STATE_HOME: stateDir } });
  apps.push(app);
  await waitForEditor(app);
  return app;
}

interface Draft {
  id: string;
  path: string | null;
  text: string;
}

/** The drafts on disk that read whole: each metadata file with the text it names. */
function drafts(): Draft[] {
  if (!existsSync(draftsDir)) return [];
  return readdirSync(draftsDir)
    .filter((name) => name.endsWith(".json"))
    .flatMap((name) => {
      try {
        const metadata = JSON.parse(readFileSync(join(draftsDir, name), "utf8")) as {
          path: string | null;
          text: string;
        };
        const text = readFileSync(join(draftsDir, metadata.text), "utf8");
        return [{ id: name.slice(0, -".json".length), path: metadata.path, text }];
      } catch {
        // Replaced while it was read: the next look finds the new one.
        return [];
      }
    });
}

/** Writes a draft as a window that was killed leaves it: a text file and the metadata naming it. */
function plantDraft(id: string, path: string, text: string): void {
  mkdirSync(draftsDir, { recursive: true, mode: 0o700 });
  const textName = `${id}.00000000000000aa.text`;
  writeFileSync(join(draftsDir, textName), text, { mode: 0o600 });
  const metadata = {
    format: 1,
    encoding: "UTF-8",
    lineEnding: "LF",
    cursor: 0,
    written: Date.now(),
    text: textName,
  };
  writeFileSync(
    join(draftsDir, `${id}.json`),
    JSON.stringify({ ...metadata, textBytes: Buffer.byteLength(text), path }),
    { mode: 0o600 },
  );
}

/** The X window titled `title`, if one is shown. */
function windowTitled(title: string): string {
  try {
    return x11("xdotool", ["search", "--onlyvisible", "--name", `^${title.replace(/[.*]/g, "\\$&")}$`]);
  } catch {
    return "";
  }
}

/** Waits until a draft on disk holds `text`, and answers it. */
async function waitForDraft(text: string): Promise<Draft> {
  const found = () => drafts().find((draft) => draft.text === text);
  expect(await poll(() => found() !== undefined, 20_000), `a draft holding ${JSON.stringify(text)}`).toBe(
    true,
  );
  return found()!;
}

/** Types `typed` into the document and answers the whole text the editor then holds. */
async function typeChanges(app: Korvane, typed: string): Promise<string> {
  await typeInEditor(app, typed);
  let text = "";
  await poll(async () => (text = await editorText(app)).includes(typed), 10_000);
  return text;
}

/** Whether a process other than this test holds the lock of draft `id`. */
function lockHeld(id: string): boolean {
  return (
    spawnSync("flock", ["--nonblock", "--conflict-exit-code", "99", join(draftsDir, `${id}.lock`), "true"])
      .status === 99
  );
}

/** Closes the window with its Close button, lets its unsaved changes go, and waits for the program's end. */
async function quitWithoutSaving(app: Korvane): Promise<void> {
  await clickOnScreen(app, '.titlebar button[aria-label="Close"]');
  await answerCloseQuestion(app, "discard");
  expect(await app.exitStatus()).toBe(0);
}

/** What is left in the drafts folder, by name. */
function draftFiles(): string[] {
  return existsSync(draftsDir) ? readdirSync(draftsDir).sort() : [];
}

/** Waits until the window shows `text`, unsaved, and says from when its draft is. */
async function expectRestored(app: Korvane, text: string, title: string): Promise<void> {
  await poll(async () => (await editorText(app)) === text, 15_000);
  expect(await editorText(app)).toBe(text);
  await waitForTitle(app, title);
  expect(await statusBar(app)).toMatch(/Restored unsaved changes from \d{1,2}:\d{2}/);
}

describe("a draft of the unsaved changes", () => {
  it("comes back after kill -9, unsaved and with its path, and Ctrl+S writes it to the original file", async () => {
    const file = join(folder, "notes.txt");
    writeFileSync(file, "original line\n");
    const first = await start([file]);
    await poll(async () => (await editorText(first)).startsWith("original line"), 10_000);
    const text = await typeChanges(first, "typed before the kill ");
    const draft = await waitForDraft(text);
    expect(draft.path).toBe(file);
    process.kill(first.pid, "SIGKILL");
    expect(await poll(() => !alive(first.pid), 10_000)).toBe(true);

    const second = await start();
    await expectRestored(second, text, "* notes.txt — korvane");
    expect(readFileSync(file, "utf8"), "the file waits for the user's save").toBe("original line\n");
    expect(lockHeld(draft.id), "the restoring window claimed the draft").toBe(true);
    // The cursor is back where the typing stopped.
    const typedOn = await typeChanges(second, "!");
    expect(typedOn).toBe("typed before the kill !original line\n");

    await pressCtrl(second, "s");
    await waitForTitle(second, "notes.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe(typedOn);
    expect(await poll(() => drafts().length === 0, 10_000), "a saved document keeps no draft").toBe(true);
  });

  it("of a file another program rewrote since shows the bar at the next start, and writes over their text only when told", async () => {
    const file = join(folder, "notes.txt");
    writeFileSync(file, "original line\n");
    const first = await start([file]);
    await poll(async () => (await editorText(first)).startsWith("original line"), 10_000);
    const text = await typeChanges(first, "mine ");
    await waitForDraft(text);
    process.kill(first.pid, "SIGKILL");
    expect(await poll(() => !alive(first.pid), 10_000)).toBe(true);
    writeFileSync(file, "their rewrite\n");

    const second = await launchKorvane({ env: { XDG_STATE_HOME: stateDir } });
    apps.push(second);
    // The bar inside the window says so; nothing is asked or written until the user acts.
    const bar = await poll(
      () => second.browser.execute(() => document.querySelector(".disk-change-bar") !== null),
      15_000,
    );
    expect(bar, "the bar showed").toBe(true);
    await expectRestored(second, text, "* notes.txt — korvane");
    expect(await dialogLog(second)).toEqual([]);
    expect(readFileSync(file, "utf8")).toBe("their rewrite\n");

    // A save asks; Overwrite writes the draft over their text.
    await waitForEditor(second);
    await pressCtrl(second, "s");
    const question = await waitForDialog(second);
    expect((await dialogLog(second)).at(-1)?.message).toBe(
      "The file has changed on disk since it was opened. Overwrite it with your version?",
    );
    await pressUntilClosed(second, question, "alt+o");
    await waitForTitle(second, "notes.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe(text);
  });

  it("is written when the session ends the program with SIGTERM, which ends with status 0 without asking", async () => {
    const first = await start();
    const text = await typeChanges(first, "untitled words");
    // The host's copy follows every change the page makes.
    await poll(async () => {
      const kept = await first.invoke<{ text: string } | null>("recover_document");
      return kept?.text === text;
    }, 10_000);
    process.kill(first.pid, "SIGTERM");
    expect(await first.exitStatus()).toBe(0);
    expect(drafts().map((draft) => [draft.text, draft.path])).toEqual([[text, null]]);

    const second = await start();
    await expectRestored(second, text, "* Untitled — korvane");
  });

  it("goes when the user quits without saving, so the next start shows nothing restored", async () => {
    const first = await start();
    await waitForDraft(await typeChanges(first, "let go"));
    await quitWithoutSaving(first);
    expect(draftFiles(), "a fresh window's discarded changes").toEqual([]);

    const second = await start();
    expect(await editorText(second)).toBe("");
    expect(await statusBar(second)).not.toMatch(/Restored/);
  });

  it("that was restored goes when the user quits without saving", async () => {
    const first = await start();
    const text = await typeChanges(first, "kept by a kill");
    await waitForDraft(text);
    process.kill(first.pid, "SIGKILL");
    expect(await poll(() => !alive(first.pid), 10_000)).toBe(true);

    const restored = await start();
    await expectRestored(restored, text, "* Untitled — korvane");
    await quitWithoutSaving(restored);
    expect(draftFiles(), "a restored window's discarded changes").toEqual([]);
  });

  it("is gone as soon as a save is answered, so a kill right after it restores nothing", async () => {
    const file = join(folder, "notes.txt");
    writeFileSync(file, "");
    const first = await start([file]);
    const text = await typeChanges(first, "saved words");
    await waitForDraft(text);
    await pressCtrl(first, "s");
    await waitForTitle(first, "notes.txt — korvane");
    process.kill(first.pid, "SIGKILL");
    expect(await poll(() => !alive(first.pid), 10_000)).toBe(true);
    expect(drafts()).toEqual([]);
    expect(readFileSync(file, "utf8")).toBe(text);
  });

  it("of a running window is never taken by another, while one whose window was killed opens again", async () => {
    const kept = await start();
    const keptText = await typeChanges(kept, "the window that stays");
    const keptDraft = await waitForDraft(keptText);

    const killed = await start();
    expect(await editorText(killed), "a running window's draft is not shown twice").toBe("");
    const killedText = await typeChanges(killed, "the window that is killed");
    const killedDraft = await waitForDraft(killedText);
    process.kill(killed.pid, "SIGKILL");
    expect(await poll(() => !alive(killed.pid), 10_000)).toBe(true);

    expect(lockHeld(keptDraft.id)).toBe(true);
    expect(lockHeld(killedDraft.id)).toBe(false);
    expect(drafts().find((draft) => draft.id === keptDraft.id)?.text).toBe(keptText);

    const next = await start();
    await expectRestored(next, killedText, "* Untitled — korvane");
    expect(await editorText(kept)).toBe(keptText);
  });

  it("is never written into a drafts folder planted as a link: the window says drafts are off", async () => {
    const planted = join(folder, "planted");
    mkdirSync(planted, { mode: 0o700 });
    mkdirSync(join(stateDir, "com.korvane.app"), { recursive: true });
    symlinkSync(planted, draftsDir);

    const app = await start();
    expect(
      await poll(async () => (await statusBar(app)).includes("is a symbolic link, not a folder"), 15_000),
    ).toBe(true);
    expect(await statusBar(app)).toContain(`Unsaved changes are not kept as drafts: ${draftsDir}`);
    await typeChanges(app, "not for the planted folder");
    process.kill(app.pid, "SIGTERM");
    expect(await app.exitStatus()).toBe(0);
    expect(readdirSync(planted), "nothing written through the link").toEqual([]);
  });

  it("left by three windows open one window after another, the first in the window started", async () => {
    const ids = ["a", "b", "c"].map((digit) => digit.repeat(32));
    plantedIds = [...ids];
    for (const [index, id] of ids.entries()) {
      plantDraft(id, join(folder, `${"abc"[index]}.txt`), `draft ${"abc"[index]}\n`);
    }

    const first = await start();
    await expectRestored(first, "draft a\n", "* a.txt — korvane");
    // The next window starts once the one before is shown: c's never comes before b's.
    const seen: string[] = [];
    const bothShown = await poll(() => {
      for (const name of ["b", "c"]) {
        if (!seen.includes(name) && windowTitled(`* ${name}.txt — korvane`) !== "") seen.push(name);
      }
      return seen.length === 2;
    }, 60_000);
    expect(bothShown, "windows for the two other drafts").toBe(true);
    expect(seen).toEqual(["b", "c"]);
    for (const id of ids) expect(lockHeld(id), `draft ${id} claimed`).toBe(true);
  });
});
