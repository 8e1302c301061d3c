import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { emitNativeEvent, installFakeBridge } from "../shell/testBridge";
import {
  DiskChangeReaction,
  diskChangeEvent,
  reloadSettleMs,
  type DiskChangeTarget,
  type SaveOverChangeChoice,
} from "./diskChanges";

/** A document at /docs/a.txt that records what the reaction did to it. */
function documentAt(dirty: boolean, choices: SaveOverChangeChoice[] = []) {
  const done: string[] = [];
  const questions: { question: string; buttons: string[]; cancel: string }[] = [];
  const state = { dirty, bar: false };
  const target: DiskChangeTarget = {
    path: () => "/docs/a.txt",
    isDirty: () => state.dirty,
    reload: async () => void done.push("reload"),
    overwrite: async () => void done.push("overwrite"),
    compare: async () => void done.push("compare"),
    markDeleted: () => void done.push("markDeleted"),
    markRestored: () => void done.push("markRestored"),
    showBar: (shown) => (state.bar = shown),
    choose: async (question, buttons, options) => {
      questions.push({ question, buttons: buttons.map((button) => button.label), cancel: options.cancel });
      return choices.shift() ?? options.cancel;
    },
    text: (key) => key,
  };
  return { target, done, questions, state, reaction: new DiskChangeReaction(target) };
}

const changed = { path: "/docs/a.txt", kind: "changed" } as const;
const deleted = { path: "/docs/a.txt", kind: "deleted" } as const;
const restored = { path: "/docs/a.txt", kind: "restored" } as const;

describe("a change of the document's file on disk", () => {
  beforeEach(() => {
    installFakeBridge();
    vi.useFakeTimers();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    {
      name: "clean, changed: read again once the file settled",
      dirty: false,
      change: changed,
      done: ["reload"],
      bar: false,
    },
    { name: "dirty, changed: the bar, and nothing done", dirty: true, change: changed, done: [], bar: true },
    { name: "clean, deleted", dirty: false, change: deleted, done: ["markDeleted"], bar: false },
    { name: "dirty, deleted", dirty: true, change: deleted, done: ["markDeleted"], bar: false },
    { name: "clean, restored", dirty: false, change: restored, done: ["markRestored"], bar: false },
    { name: "dirty, restored", dirty: true, change: restored, done: ["markRestored"], bar: false },
  ])("$name", async ({ dirty, change, done, bar }) => {
    const doc = documentAt(dirty);
    await doc.reaction.subscribe();
    emitNativeEvent(diskChangeEvent, change);
    await vi.advanceTimersByTimeAsync(reloadSettleMs);
    expect(doc.done).toEqual(done);
    expect(doc.state.bar).toBe(bar);
    expect(doc.questions).toEqual([]);
  });

  it("a burst of rewrites under unsaved edits leaves one bar and asks nothing", async () => {
    const doc = documentAt(true);
    for (let rewrite = 0; rewrite < 5; rewrite++) {
      doc.reaction.handle(changed);
      await vi.advanceTimersByTimeAsync(200);
    }
    expect([doc.state.bar, doc.done, doc.questions]).toEqual([true, [], []]);
  });

  it("a rewrite in two steps 120 ms apart is read once, after its second step", async () => {
    const doc = documentAt(false);
    doc.reaction.handle(changed);
    await vi.advanceTimersByTimeAsync(120);
    doc.reaction.handle(changed);
    await vi.advanceTimersByTimeAsync(reloadSettleMs - 1);
    expect(doc.done).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(doc.done).toEqual(["reload"]);
  });

  it("a change after a reload is read again, so the text ends on the file's last state", async () => {
    const doc = documentAt(false);
    doc.reaction.handle(changed);
    await vi.advanceTimersByTimeAsync(reloadSettleMs);
    doc.reaction.handle(changed);
    await vi.advanceTimersByTimeAsync(reloadSettleMs);
    expect(doc.done).toEqual(["reload", "reload"]);
  });

  it("edits typed while the file settled are not replaced: the bar shows instead", async () => {
    const doc = documentAt(false);
    doc.reaction.handle(changed);
    doc.state.dirty = true;
    await vi.advanceTimersByTimeAsync(reloadSettleMs);
    expect([doc.done, doc.state.bar]).toEqual([[], true]);
  });

  it("a removal while a reload waits drops the reload", async () => {
    const doc = documentAt(false);
    doc.reaction.handle(changed);
    doc.reaction.handle(deleted);
    await vi.advanceTimersByTimeAsync(reloadSettleMs);
    expect(doc.done).toEqual(["markDeleted"]);
  });

  it.each([
    { name: "another path", payload: { path: "/docs/b.txt", kind: "changed" } },
    { name: "an unknown kind", payload: { path: "/docs/a.txt", kind: "renamed" } },
    { name: "no path", payload: { kind: "changed" } },
    { name: "not an object", payload: "changed" },
  ])("ignores $name", async ({ payload }) => {
    const doc = documentAt(false);
    await doc.reaction.subscribe();
    emitNativeEvent(diskChangeEvent, payload);
    await vi.advanceTimersByTimeAsync(reloadSettleMs);
    expect(doc.done).toEqual([]);
  });
});

describe("the bar's buttons", () => {
  it.each([
    {
      button: "Reload",
      press: (reaction: DiskChangeReaction) => reaction.reload(),
      done: ["reload"],
      bar: false,
    },
    {
      button: "Keep my version",
      press: (reaction: DiskChangeReaction) => reaction.keep(),
      done: [],
      bar: false,
    },
    {
      button: "Compare",
      press: (reaction: DiskChangeReaction) => reaction.compare(),
      done: ["compare"],
      bar: true,
    },
  ])("$button", async ({ press, done, bar }) => {
    const doc = documentAt(true);
    doc.reaction.handle(changed);
    await press(doc.reaction);
    expect([doc.done, doc.state.bar]).toEqual([done, bar]);
  });
});

describe("a save that finds the file changed", () => {
  it.each<[SaveOverChangeChoice, string[]]>([
    ["overwrite", ["overwrite"]],
    ["compare", ["compare"]],
    ["cancel", []],
  ])("asks Overwrite, Compare or Cancel; %s", async (choice, done) => {
    const doc = documentAt(true, [choice]);
    await doc.reaction.askAtSave();
    expect(doc.questions).toEqual([
      {
        question: "disk.askOverwrite",
        buttons: ["dialog.overwrite", "dialog.compare", "dialog.cancel"],
        cancel: "cancel",
      },
    ]);
    expect(doc.done).toEqual(done);
  });

  it("asks once while its question is open", async () => {
    const doc = documentAt(true);
    await Promise.all([doc.reaction.askAtSave(), doc.reaction.askAtSave()]);
    expect(doc.questions).toHaveLength(1);
  });
});
