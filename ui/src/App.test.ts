import { flushSync, mount, unmount } from "svelte";
import { describe, expect, it, vi } from "vitest";

import App from "./App.svelte";
import { installFakeBridge } from "./shell/testBridge";

describe("the page", () => {
  it("starts with the dark theme, the initial radii and a focused editor filling the window", async () => {
    installFakeBridge((call) =>
      call.cmd === "get_settings" ? Promise.reject(new Error("unreadable")) : null,
    );
    const target = document.body.appendChild(document.createElement("div"));
    const app = mount(App, { target });
    flushSync();

    const root = document.documentElement;
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(root.style.getPropertyValue("--editor-bg")).toBe("#1e1e2e");
    expect(root.style.cssText).not.toContain("--backdrop-filter");
    expect([
      root.style.getPropertyValue("--ui-radius"),
      root.style.getPropertyValue("--window-radius"),
    ]).toEqual(["6px", "8px"]);
    expect(document.body.classList.contains("cursor-blink-off")).toBe(false);
    const content = target.querySelector(".app .editor-area .editor-wrap .cm-content");
    expect(content?.textContent).toBe("");
    // The focus comes on the frame after the settings were asked for.
    await vi.waitFor(() => expect(document.activeElement).toBe(content));
    unmount(app);
  });
});
