import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { answerWithin, noAnswerText, textAnswerBoundMs } from "./answerBound";
import { invoke } from "./invoke";

/** A bridge whose messages never reach the host: every call stays pending, as a lost message does. */
function installSilentBridge(): void {
  window.webkit = {
    messageHandlers: { korvane: { postMessage: () => new Promise<never>(() => undefined) } },
  };
}

describe("answerWithin", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("rejects a call the host never answers once the bound has passed, not before", async () => {
    installSilentBridge();
    const outcome = vi.fn();
    answerWithin(invoke("write_file", { path: "/a.txt", content: "text" }), 5_000).then(
      (value) => outcome("answered", value),
      (error) => outcome("failed", error),
    );
    await vi.advanceTimersByTimeAsync(4_999);
    expect(outcome).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toHaveBeenCalledWith("failed", "no answer from the program within 5 s");
  });

  it.each([
    ["an answer", () => Promise.resolve("the text"), { answered: "the text" }],
    [
      "a failure",
      () => Promise.reject("File too large (os error 27)"),
      { failed: "File too large (os error 27)" },
    ],
  ])(
    "passes %s within the bound on as it came, and leaves no timer behind",
    async (_kind, call, expected) => {
      const settled = await answerWithin(call(), 5_000).then(
        (answered) => ({ answered }),
        (failed: unknown) => ({ failed }),
      );
      expect(settled).toEqual(expected);
      expect(vi.getTimerCount()).toBe(0);
    },
  );

  it("lets an answer that comes after the bound go", async () => {
    let answer: (value: string) => void = () => undefined;
    const late = answerWithin(new Promise<string>((resolve) => (answer = resolve)), 1_000);
    const failure = expect(late).rejects.toBe("no answer from the program within 1 s");
    await vi.advanceTimersByTimeAsync(1_000);
    answer("too late");
    await failure;
  });
});

describe("the bound of a call carrying text", () => {
  it.each([
    [0, 30_000],
    [1, 30_001],
    [1_000_000, 31_000],
    [100 * 1024 * 1024, 134_858],
    [256 * 1024 * 1024, 298_436],
  ])("for %i characters is %i ms", (length, bound) => {
    expect(textAnswerBoundMs(length)).toBe(bound);
  });

  it.each([
    [30_000, "no answer from the program within 30 s"],
    [30_001, "no answer from the program within 30 s"],
    [298_436, "no answer from the program within 298 s"],
  ])("after %i ms is told in whole seconds", (ms, text) => {
    expect(noAnswerText(ms)).toBe(text);
  });
});
