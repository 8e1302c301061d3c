// A save that rewrote a file in place and was killed midway leaves the file cut short and its
// earlier content in a hidden copy beside it. Opening the file offers that text back; Yes puts it
// in the editor as an unsaved change, and the save the user then makes removes the copy.

import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import {
  answerQuestion,
  dialogLog,
  editorText,
  pressCtrl,
  waitForEditor,
  waitForTitle,
} from "../support/workspace";

let app: Korvane | undefined;
let work: string;

beforeEach(() => {
  work = mkdtempSync(join(tmpdir(), "korvane-leftover-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(work, { recursive: true, force: true });
});

/** The id of a process that has ended, as the copy of a killed save carries it. */
function endedProcess(): number {
  return spawnSync("true").pid!;
}

it("opening the file asks, and Yes puts the earlier text in the editor as an unsaved change", async () => {
  const file = join(work, "notes.txt");
  writeFileSync(file, "the first li");
  const earlier = "the first line\nthe second line\n";
  writeFileSync(join(work, `.notes.txt.korvane-${endedProcess()}-0.backup`), earlier);
  app = await launchKorvane({ args: [file] });
  // The file given at start is not in until the question is answered, so the editor takes the
  // keyboard only after it.
  await answerQuestion(app, true);
  await waitForEditor(app);
  const asked = (await dialogLog(app)).find((dialog) => dialog.kind === "ask");
  expect(asked?.message).toMatch(
    /^A copy of this file's earlier content was left by a save that did not finish \(.+\)\. Restore it\?$/,
  );
  await waitForTitle(app, "* notes.txt — korvane");
  expect(await editorText(app)).toBe(earlier);
  expect(readFileSync(file, "utf8")).toBe("the first li");

  await pressCtrl(app, "s");
  await waitForTitle(app, "notes.txt — korvane");
  expect(readFileSync(file, "utf8")).toBe(earlier);
  expect(readdirSync(work)).toEqual(["notes.txt"]);
});
