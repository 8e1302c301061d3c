import { flushSync, mount, unmount } from "svelte";
import { afterEach, describe, expect, it, vi } from "vitest";

import { setLocale } from "../i18n/locale";
import { emitNativeEvent, installFakeBridge, settle, type BridgeCall } from "../shell/testBridge";
import TitleBar from "./TitleBar.svelte";

const mounted: ReturnType<typeof mount>[] = [];

afterEach(() => {
  for (const component of mounted.splice(0)) unmount(component);
  document.body.replaceChildren();
  setLocale("en");
});

function showBar(props: { title?: string; isDirty?: boolean; onclose?: () => void }) {
  const target = document.body.appendChild(document.createElement("div"));
  mounted.push(mount(TitleBar, { target, props }));
  flushSync();
  const button = (name: string) => target.querySelector<HTMLButtonElement>(`button[aria-label="${name}"]`);
  return { target, button };
}

describe("the title bar", () => {
  it("shows the icon and the title, with * while dirty", () => {
    installFakeBridge();
    const { target } = showBar({ title: "notes.txt — korvane", isDirty: true });
    expect(target.querySelector(".title")?.textContent).toBe("* notes.txt — korvane");
    const icon = target.querySelector("img");
    expect([icon?.getAttribute("alt"), icon?.getAttribute("draggable"), icon?.getAttribute("src")]).toEqual([
      "korvane",
      "false",
      "icon-32.png",
    ]);
  });

  it("switches the maximise button to restore when a resize finds the window maximised, and back", async () => {
    let maximized = false;
    const calls = installFakeBridge((call) => (call.cmd === "shell:window.is_maximized" ? maximized : null));
    const { button } = showBar({ title: "x" });
    await settle();
    expect(calls.filter((call) => call.cmd === "shell:event.listen")[0]?.args).toEqual({ event: "resized" });
    const toggle = button("Maximize");
    expect([toggle?.title, toggle?.querySelector("svg")?.dataset.icon]).toEqual(["Maximize", "maximize"]);

    toggle?.click();
    expect(calls.at(-1)?.cmd).toBe("shell:window.toggle_maximize");
    maximized = true;
    emitNativeEvent("resized", { width: 1600, height: 1000 });
    await settle();
    flushSync();
    const restore = button("Restore");
    expect([restore?.title, restore?.querySelectorAll("rect").length]).toEqual(["Restore", 2]);

    restore?.click();
    expect(calls.at(-1)?.cmd).toBe("shell:window.toggle_maximize");
    maximized = false;
    emitNativeEvent("resized", { width: 1200, height: 800 });
    await settle();
    flushSync();
    expect(button("Maximize")).not.toBeNull();
  });

  it.each([
    [
      "maximise: one 9 × 9 outline inset by half a pixel",
      false,
      "Maximize",
      [{ x: "0.5", y: "0.5", width: "9", height: "9", fill: "none", front: false }],
    ],
    [
      "restore: two 8 × 8 outlines, the back one at (2, 0), the front one at (0, 2) over it",
      true,
      "Restore",
      [
        { x: "2", y: "0", width: "8", height: "8", fill: "none", front: false },
        { x: "0", y: "2", width: "8", height: "8", fill: null, front: true },
      ],
    ],
  ])("draws the %s, in a 10 × 10 area with 1.2 px strokes", async (_, maximized, label, squares) => {
    installFakeBridge((call) => (call.cmd === "shell:window.is_maximized" ? maximized : null));
    const { button } = showBar({ title: "x" });
    await settle();
    flushSync();
    const icon = button(label)?.querySelector("svg");
    expect(icon?.getAttribute("viewBox")).toBe("0 0 10 10");
    const rects = [...(icon?.querySelectorAll("rect") ?? [])];
    expect(rects.map((rect) => rect.getAttribute("stroke-width"))).toEqual(squares.map(() => "1.2"));
    expect(
      rects.map((rect) => ({
        x: rect.getAttribute("x"),
        y: rect.getAttribute("y"),
        width: rect.getAttribute("width"),
        height: rect.getAttribute("height"),
        fill: rect.getAttribute("fill"),
        // The front square hides the back one's corner with the bar's own colour.
        front: rect.classList.contains("front"),
      })),
    ).toEqual(squares);
  });

  it("keeps its flag and its buttons when the window cannot answer", async () => {
    const calls = installFakeBridge((call) => {
      if (call.cmd === "shell:window.is_maximized") throw new Error("no window");
      return null;
    });
    const { button } = showBar({ title: "x" });
    emitNativeEvent("resized", { width: 1, height: 1 });
    await settle();
    flushSync();
    button("Maximize")?.click();
    button("Minimize")?.click();
    expect(
      calls
        .map((call) => call.cmd)
        .filter((cmd) => cmd.startsWith("shell:window.") && cmd !== "shell:window.is_maximized"),
    ).toEqual(["shell:window.toggle_maximize", "shell:window.minimize"]);
  });

  it("calls onclose instead of ending the window, and ends it when there is none", () => {
    const calls: BridgeCall[] = installFakeBridge();
    const onclose = vi.fn();
    showBar({ title: "x", onclose }).button("Close")?.click();
    expect(onclose).toHaveBeenCalledOnce();
    expect(calls.some((call) => call.cmd === "shell:window.destroy")).toBe(false);
    showBar({ title: "y" }).button("Close")?.click();
    expect(calls.some((call) => call.cmd === "shell:window.destroy")).toBe(true);
  });

  it("names its buttons in the interface language", () => {
    installFakeBridge();
    setLocale("ja");
    const { button } = showBar({ title: "x" });
    expect([button("最小化")?.title, button("最大化")?.title, button("閉じる")?.title]).toEqual([
      "最小化",
      "最大化",
      "閉じる",
    ]);
  });

  it("lets a press on a button keep the focus where it is, and a double-click on the title maximise", () => {
    const calls = installFakeBridge();
    const { target, button } = showBar({ title: "x" });
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 });
    button("Close")?.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    target.querySelector(".title")?.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, button: 0 }));
    expect(calls.at(-1)?.cmd).toBe("shell:window.toggle_maximize");
  });
});
