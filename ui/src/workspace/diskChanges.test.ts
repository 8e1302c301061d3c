import { beforeEach, describe, expect, it } from "vitest";

import { emitNativeEvent, installFakeBridge, settle } from "../shell/testBridge";
import { DiskChangeReaction, diskChangeEvent, type DiskChangeTarget } from "./diskChanges";

/** A document at /docs/a.txt that records what the reaction did to it. */
function documentAt(isDirty: boolean, answers: boolean[]) {
  const done: string[] = [];
  const questions: string[] = [];
  let answerQuestion: (() => void) | undefined;
  const target: DiskChangeTarget = {
    path: () => "/docs/a.txt",
    isDirty: () => isDirty,
    reload: async () => void done.push("reload"),
    overwrite: async () => void done.push("overwrite"),
    markDeleted: () => void done.push("markDeleted"),
    markRestored: () => void done.push("markRestored"),
    ask: (question) => {
      questions.push(question);
      return new Promise((resolve) => (answerQuestion = () => resolve(answers.shift() ?? false)));
    },
    text: (key) => key,
  };
  const answerNext = async () => {
    await settle();
    answerQuestion?.();
    answerQuestion = undefined;
    await settle();
  };
  return { target, done, questions, answerNext };
}

describe("a change of the document's file on disk", () => {
  beforeEach(() => {
    installFakeBridge();
  });

  it.each([
    {
      name: "clean, changed: read again",
      isDirty: false,
      kind: "changed",
      answers: [],
      done: ["reload"],
      asked: 0,
    },
    {
      name: "dirty, changed, Overwrite",
      isDirty: true,
      kind: "changed",
      answers: [true],
      done: ["overwrite"],
      asked: 1,
    },
    {
      name: "dirty, changed, Reload",
      isDirty: true,
      kind: "changed",
      answers: [false, true],
      done: ["reload"],
      asked: 2,
    },
    {
      name: "dirty, changed, Cancel keeps both",
      isDirty: true,
      kind: "changed",
      answers: [false, false],
      done: [],
      asked: 2,
    },
    { name: "clean, deleted", isDirty: false, kind: "deleted", answers: [], done: ["markDeleted"], asked: 0 },
    { name: "dirty, deleted", isDirty: true, kind: "deleted", answers: [], done: ["markDeleted"], asked: 0 },
    {
      name: "clean, restored",
      isDirty: false,
      kind: "restored",
      answers: [],
      done: ["markRestored"],
      asked: 0,
    },
    {
      name: "dirty, restored",
      isDirty: true,
      kind: "restored",
      answers: [],
      done: ["markRestored"],
      asked: 0,
    },
  ])("$name", async ({ isDirty, kind, answers, done, asked }) => {
    const doc = documentAt(isDirty, answers);
    await new DiskChangeReaction(doc.target).subscribe();
    emitNativeEvent(diskChangeEvent, { path: "/docs/a.txt", kind });
    for (let question = 0; question < asked; question++) await doc.answerNext();
    await settle();
    expect(doc.done).toEqual(done);
    expect(doc.questions).toEqual(["disk.askOverwrite", "disk.askReload"].slice(0, asked));
  });

  it.each([
    { name: "another path", payload: { path: "/docs/b.txt", kind: "changed" } },
    { name: "an unknown kind", payload: { path: "/docs/a.txt", kind: "renamed" } },
    { name: "no path", payload: { kind: "changed" } },
    { name: "not an object", payload: "changed" },
  ])("ignores $name", async ({ payload }) => {
    const doc = documentAt(false, []);
    await new DiskChangeReaction(doc.target).subscribe();
    emitNativeEvent(diskChangeEvent, payload);
    await settle();
    expect(doc.done).toEqual([]);
  });

  it("asks once while a question is open", async () => {
    const doc = documentAt(true, [false, false]);
    await new DiskChangeReaction(doc.target).subscribe();
    emitNativeEvent(diskChangeEvent, { path: "/docs/a.txt", kind: "changed" });
    emitNativeEvent(diskChangeEvent, { path: "/docs/a.txt", kind: "changed" });
    await doc.answerNext();
    await doc.answerNext();
    expect(doc.questions).toEqual(["disk.askOverwrite", "disk.askReload"]);
    expect(doc.done).toEqual([]);
  });
});
