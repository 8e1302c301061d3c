// The update offer in the real window, against a release feed on the loopback interface signed
// with keys made in this run: a copy of the program is offered 0.2.0 three seconds after start,
// and the real question boxes are answered as a user answers them. The restart never goes over
// unsaved text without the user's Yes, and every failure passes without a word.

import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { killWebProcess, launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  copyProgram,
  digest,
  startUpdateFeed,
  type ProgramCopy,
  type UpdateFeed,
} from "../support/updateFeed";
import {
  answerQuestion,
  dialogLog,
  dialogWindows,
  editorText,
  pressCtrl,
  typeInEditor,
  waitForEditor,
  waitForTitle,
  windowTitle,
  type LoggedDialog,
} from "../support/workspace";

const offerText = "korvane 0.2.0 is available.\nDownload and install now?";
const packagePath = "/korvane-0.2.0";

let feed: UpdateFeed;
let copy: ProgramCopy;
let app: Korvane | undefined;

beforeAll(async () => {
  feed = await startUpdateFeed();
});

afterAll(async () => {
  await feed.close();
});

beforeEach(() => {
  feed.reset();
  copy = copyProgram(feed.work);
});

afterEach(async () => {
  await app?.end();
  app = undefined;
});

/** Offers 0.2.0 with `bytes` as its package (the new version unless given); the feed answers once `after` settles. */
function offerRelease(bytes: Buffer = readFileSync(copy.newProgram), after?: Promise<void>): void {
  const signature = feed.sign(copy.newProgram, "release");
  feed.routes.set("/latest.json", {
    status: 200,
    body: feed.manifest("0.2.0", packagePath, signature),
    after,
  });
  feed.routes.set(packagePath, { status: 200, body: bytes });
}

/** A promise and the function that settles it. */
function gate(): { opened: Promise<void>; open: () => void } {
  let open: () => void = () => undefined;
  const opened = new Promise<void>((resolve) => (open = resolve));
  return { opened, open };
}

async function launch(): Promise<Korvane> {
  app = await launchKorvane({
    binary: copy.executable,
    env: {
      KORVANE_TEST_UPDATE_FEED: `${feed.base}/latest.json`,
      KORVANE_TEST_UPDATE_PUBKEY: feed.publicKey("release"),
    },
  });
  await waitForEditor(app);
  return app;
}

/** Waits until the program has asked its `count`th question and answers that question's log entry. */
async function waitForQuestion(korvane: Korvane, count: number): Promise<LoggedDialog> {
  let questions: LoggedDialog[] = [];
  const asked = await poll(
    async () => {
      questions = (await dialogLog(korvane)).filter((dialog) => dialog.kind === "ask");
      return questions.length >= count;
    },
    20_000,
    200,
  );
  expect(asked, `question ${count} was asked`).toBe(true);
  return questions[count - 1]!;
}

/** The user goes on working: types, and saves to `name` in the program's folder with Ctrl+S. */
async function keepWorking(korvane: Korvane, name: string): Promise<void> {
  await typeInEditor(korvane, "still here");
  const path = join(copy.folder, name);
  await korvane.invoke("shell:automation.queue_dialog_answer", { kind: "save", value: path });
  await pressCtrl(korvane, "s");
  await waitForTitle(korvane, `${name} — korvane`);
  expect(readFileSync(path, "utf8")).toContain("still here");
}

/** What the program built as dialogs: kind, and whether shown or answered from the queue. */
async function dialogKinds(korvane: Korvane): Promise<string[]> {
  return (await dialogLog(korvane)).map((dialog) => `${dialog.kind} ${dialog.answered}`);
}

describe("the update offer", () => {
  it("without a network, asks nothing and the editor goes on working", async () => {
    feed.routes.set("/latest.json", { status: 200, hangUp: true });
    const before = digest(copy.executable);
    const korvane = await launch();
    expect(await poll(() => feed.requests.includes("/latest.json"), 20_000)).toBe(true);
    await keepWorking(korvane, "notes.txt");
    expect(await dialogKinds(korvane)).toEqual(["save queued"]);
    expect(dialogWindows(korvane)).toEqual([]);
    expect(digest(copy.executable)).toBe(before);
    expect(feed.requests).toEqual(["/latest.json"]);
  });

  it("comes 3 s after start; answered No, the program runs on unchanged, and the next start offers it again", async () => {
    offerRelease();
    const before = digest(copy.executable);
    const korvane = await launch();
    const offer = await waitForQuestion(korvane, 1);
    expect(offer).toEqual({
      kind: "ask",
      title: "Update Available",
      message: offerText,
      type: "info",
      answered: "shown",
    });
    // The page's clock starts before its settings are read, and the offer comes 3 s after that.
    expect(await korvane.browser.execute(() => performance.now())).toBeGreaterThanOrEqual(3000);
    await answerQuestion(korvane, false);

    await keepWorking(korvane, "notes.txt");
    expect(await dialogKinds(korvane)).toEqual(["ask shown", "save queued"]);
    expect(feed.requests).toEqual(["/latest.json"]);
    expect(digest(copy.executable)).toBe(before);
    expect(existsSync(copy.marker)).toBe(false);
    await korvane.end();

    const again = await launch();
    expect(await waitForQuestion(again, 1)).toMatchObject({ title: "Update Available", message: offerText });
  });

  it("answered No, is not asked again by the page loaded after its process died", async () => {
    offerRelease();
    const korvane = await launch();
    await waitForQuestion(korvane, 1);
    await answerQuestion(korvane, false);
    // The title is set aside, so that its return shows the page loaded again.
    await korvane.invoke("shell:window.set_title", { title: "before the page died" });
    killWebProcess(korvane);
    // The WebDriver session died with the page: from here on the window is watched as a user sees it.
    await waitForTitle(korvane, "Untitled — korvane");
    // The new page's one check runs 3 s after its settings were answered; an offer would show well within this.
    const askedAgain = await poll(
      () => dialogWindows(korvane).length > 0 || feed.requests.length > 1,
      10_000,
      200,
    );
    expect(askedAgain, "the offer came again").toBe(false);
    expect(feed.requests).toEqual(["/latest.json"]);
    x11("wmctrl", ["-ic", korvane.windowId]);
    expect(await korvane.exitStatus()).toBe(0);
  });

  it.each([
    ["a clean document", false],
    ["unsaved text, and Yes to the unsaved-changes question", true],
  ])("answered Yes with %s, puts the new version in place and restarts into it", async (_case, dirty) => {
    const typed = gate();
    offerRelease(undefined, typed.opened);
    const korvane = await launch();
    if (dirty) {
      await typeInEditor(korvane, "draft");
      await waitForTitle(korvane, "* Untitled — korvane");
    }
    typed.open();
    await waitForQuestion(korvane, 1);
    await answerQuestion(korvane, true);
    if (dirty) {
      expect(await waitForQuestion(korvane, 2)).toMatchObject({
        title: "korvane",
        message: "You have unsaved changes. Quit?",
        type: "warning",
      });
      await answerQuestion(korvane, true);
    }
    expect(await poll(() => existsSync(copy.marker), 20_000)).toBe(true);
    expect(readFileSync(copy.marker, "utf8")).toBe("new version ran\n");
    expect(digest(copy.executable)).toBe(digest(copy.newProgram));
    expect(await korvane.exitStatus()).toBe(0);
  });

  it("answered Yes with unsaved text, then No to the unsaved-changes question, keeps the window and its text", async () => {
    const typed = gate();
    offerRelease(undefined, typed.opened);
    const korvane = await launch();
    await typeInEditor(korvane, "draft");
    await waitForTitle(korvane, "* Untitled — korvane");
    typed.open();
    await waitForQuestion(korvane, 1);
    await answerQuestion(korvane, true);
    expect(await waitForQuestion(korvane, 2)).toEqual({
      kind: "ask",
      title: "korvane",
      message: "You have unsaved changes. Quit?",
      type: "warning",
      answered: "shown",
    });
    await answerQuestion(korvane, false);

    // The new version is in place, but the running program stays, with its text.
    expect(digest(copy.executable)).toBe(digest(copy.newProgram));
    expect(await editorText(korvane)).toBe("draft");
    expect(windowTitle(korvane)).toBe("* Untitled — korvane");
    await keepWorking(korvane, "draft.txt");
    expect(readFileSync(join(copy.folder, "draft.txt"), "utf8")).toBe("draftstill here");
    expect(existsSync(copy.marker)).toBe(false);

    // The next start runs the new version.
    execFileSync(copy.executable);
    expect(readFileSync(copy.marker, "utf8")).toBe("new version ran\n");
  });

  it("with a tampered package, says nothing and leaves the program's file as it was", async () => {
    const tampered = readFileSync(copy.newProgram);
    tampered[tampered.length - 2] ^= 0x01;
    offerRelease(tampered);
    const before = digest(copy.executable);
    const korvane = await launch();
    await waitForQuestion(korvane, 1);
    await answerQuestion(korvane, true);
    expect(await poll(() => feed.requests.includes(packagePath), 20_000)).toBe(true);

    await keepWorking(korvane, "notes.txt");
    expect(await dialogKinds(korvane)).toEqual(["ask shown", "save queued"]);
    expect(digest(copy.executable)).toBe(before);
    expect(existsSync(copy.marker)).toBe(false);
    expect(readdirSync(copy.folder).sort()).toEqual([
      "korvane",
      "new-korvane",
      "new-korvane.minisig",
      "notes.txt",
    ]);
  });
});
