import { describe, expect, it, vi } from "vitest";

import { listen } from "./events";
import { emitNativeEvent, installFakeBridge } from "./testBridge";

describe("event subscriptions", () => {
  it("deliver events until they are ended", async () => {
    const calls = installFakeBridge();
    const heard = vi.fn();
    const end = await listen("resized", heard);
    emitNativeEvent("resized", { width: 800, height: 600 });
    end();
    emitNativeEvent("resized", { width: 900, height: 600 });
    expect(heard.mock.calls).toEqual([[{ width: 800, height: 600 }]]);
    expect(calls.map((call) => [call.cmd, call.args])).toEqual([
      ["shell:event.listen", { event: "resized" }],
      ["shell:event.unlisten", { event: "resized" }],
    ]);
  });

  it("that the native side refused receive nothing", async () => {
    installFakeBridge(() => {
      throw new Error("the window is gone");
    });
    const heard = vi.fn();
    await expect(listen("resized", heard)).rejects.toBe("the window is gone");
    emitNativeEvent("resized", { width: 800, height: 600 });
    expect(heard).not.toHaveBeenCalled();
  });
});
