import { describe, expect, it } from "vitest";

import { installFakeBridge } from "../shell/testBridge";
import { offerWaitingDrafts } from "./waitingDrafts";

/** A host holding `waiting` for the user's word, whose question is answered `yes`. */
function hostWaiting(waiting: unknown, yes: boolean) {
  return installFakeBridge((call) => {
    if (call.cmd === "take_waiting_drafts") return waiting;
    if (call.cmd === "shell:dialog.ask") return yes;
    return null;
  });
}

const six = [
  { path: "/home/u/notes.txt", written: 1 },
  { path: null, written: 2 },
  ...["a.md", "b.md", "c.md", "d.md"].map((name, index) => ({ path: `/w/${name}`, written: 3 + index })),
];

describe("the drafts waiting for this window", () => {
  it("start opening without a question when the host lists none to choose from", async () => {
    const calls = hostWaiting([], true);
    await offerWaitingDrafts("en");
    expect(calls.map((call) => call.cmd)).toEqual(["take_waiting_drafts"]);
  });

  it.each([
    [
      "en",
      "6 drafts of unsaved changes were left from earlier runs: notes.txt, Untitled, a.md, b.md, c.md, d.md. Open them now, one window after another? (No keeps them for a later start.)",
    ],
    [
      "ja",
      "以前の実行で残った未保存の変更の下書きが 6 件あります: notes.txt, 無題, a.md, b.md, c.md, d.md。今すぐ 1 つずつ別のウィンドウで開きますか？（いいえを選ぶと次回の起動まで残ります）",
    ],
  ])("are listed by name in %s, and Yes opens them", async (language, question) => {
    const calls = hostWaiting(six, true);
    await offerWaitingDrafts(language);
    expect(calls.find((call) => call.cmd === "shell:dialog.ask")?.args).toMatchObject({ message: question });
    expect(calls.at(-1)?.cmd).toBe("open_waiting_drafts");
  });

  it("stay on disk when the user says No", async () => {
    const calls = hostWaiting(six, false);
    await offerWaitingDrafts("en");
    expect(calls.map((call) => call.cmd)).toEqual(["take_waiting_drafts", "shell:dialog.ask"]);
  });
});
