import { describe, expect, it } from "vitest";

import { emitNativeEvent, installFakeBridge, settle } from "./testBridge";
import { onCloseRequested, onDragDrop, onResized, type DragDropEvent, type ResizedEvent } from "./window";

describe("close requests", () => {
  it.each([
    ["a handler that cancels keeps the window", true, []],
    ["a handler that does not cancel closes the window", false, ["shell:window.close"]],
  ])("%s", async (_name, cancel, closeCalls) => {
    const calls = installFakeBridge();
    let finish: () => void = () => undefined;
    const stop = await onCloseRequested(async (event) => {
      await new Promise<void>((resolve) => (finish = resolve));
      if (cancel) event.preventDefault();
    });
    expect(calls.map((call) => call.cmd)).toEqual(["shell:event.listen"]);
    expect(calls[0]?.args).toEqual({ event: "close-requested" });

    emitNativeEvent("close-requested", {});
    await settle();
    // Nothing is closed while the handler is still running.
    expect(calls.filter((call) => call.cmd === "shell:window.close")).toEqual([]);
    finish();
    await settle();
    expect(calls.filter((call) => call.cmd === "shell:window.close").map((call) => call.cmd)).toEqual(
      closeCalls,
    );
    stop();
  });

  it("with several handlers one cancel is enough, and all of them are heard", async () => {
    const calls = installFakeBridge();
    const heard: string[] = [];
    const stopFirst = await onCloseRequested(() => void heard.push("first"));
    const stopSecond = await onCloseRequested((event) => {
      heard.push(`second saw ${event.defaultPrevented}`);
      event.preventDefault();
    });
    emitNativeEvent("close-requested", {});
    await settle();
    expect(heard).toEqual(["first", "second saw false"]);
    expect(calls.some((call) => call.cmd === "shell:window.close")).toBe(false);
    // The native side hears of one listener for the page, not one per handler.
    expect(calls.filter((call) => call.cmd === "shell:event.listen")).toHaveLength(1);
    stopFirst();
    stopSecond();
  });

  it("ending the last handler tells the native side, so a close request then closes at once", async () => {
    const calls = installFakeBridge();
    let heard = 0;
    const stop = await onCloseRequested(() => void heard++);
    stop();
    stop();
    await settle();
    expect(calls.map((call) => call.cmd)).toEqual(["shell:event.listen", "shell:event.unlisten"]);
    emitNativeEvent("close-requested", {});
    await settle();
    expect(heard).toBe(0);
  });
});

describe("window events", () => {
  it("resize and drag-and-drop handlers get the payloads until they are ended", async () => {
    installFakeBridge();
    const sizes: ResizedEvent[] = [];
    const drags: DragDropEvent[] = [];
    const stopSizes = await onResized((event) => sizes.push(event));
    const stopDrags = await onDragDrop((event) => drags.push(event));
    const sequence: DragDropEvent[] = [
      { type: "enter", paths: ["/tmp/a b.txt"] },
      { type: "over", position: { x: 10, y: 20 } },
      { type: "leave" },
      { type: "drop", paths: ["/tmp/a b.txt", "/tmp/ü.md"] },
    ];
    emitNativeEvent("resized", { width: 900, height: 600 });
    sequence.forEach((event) => emitNativeEvent("drag-drop", event));
    stopSizes();
    stopDrags();
    emitNativeEvent("resized", { width: 1, height: 1 });
    emitNativeEvent("drag-drop", { type: "leave" });
    expect(sizes).toEqual([{ width: 900, height: 600 }]);
    expect(drags).toEqual(sequence);
  });
});
