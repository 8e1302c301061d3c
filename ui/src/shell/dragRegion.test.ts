import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { dragRegion } from "./dragRegion";
import { installFakeBridge, settle, type BridgeCall } from "./testBridge";

let calls: BridgeCall[];
let region: HTMLElement;
let action: { destroy(): void };

beforeEach(() => {
  calls = installFakeBridge();
  document.body.innerHTML = `
    <header id="bar">
      <span id="title">notes.md</span>
      <button id="close">x</button>
      <input id="search" />
      <a id="link" href="#">help</a>
      <div id="role" role="button"><span id="inner">menu</span></div>
    </header>`;
  region = document.getElementById("bar")!;
  action = dragRegion(region);
});

afterEach(() => action.destroy());

function press(target: string, x = 100, y = 50, button = 0) {
  document.getElementById(target)!.dispatchEvent(
    new MouseEvent("mousedown", {
      bubbles: true,
      button,
      buttons: button === 0 ? 1 : 2,
      screenX: x,
      screenY: y,
    }),
  );
}

function move(x: number, y: number, buttons = 1) {
  window.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, buttons, screenX: x, screenY: y }));
}

const dragCalls = () => calls.filter((call) => call.cmd === "shell:window.start_drag").length;

describe("window drag", () => {
  it.each([
    ["3 px to the right", 103, 50, 0],
    ["diagonal under 4 px", 102, 52, 0],
    ["4 px down", 100, 54, 1],
    ["far away", 180, 10, 1],
  ])("a press moved %s starts %i moves", async (_name, x, y, expected) => {
    press("title");
    move(x, y);
    await settle();
    expect(dragCalls()).toBe(expected);
    // However far the pointer then goes, one press starts one move.
    move(x + 50, y + 50);
    move(x + 90, y + 90);
    await settle();
    expect(dragCalls()).toBe(1);
  });

  it.each(["close", "search", "link", "role", "inner"])(
    "a press on #%s never moves the window",
    async (target) => {
      press(target);
      move(200, 200);
      await settle();
      expect(dragCalls()).toBe(0);
    },
  );

  it.each([
    ["the secondary button", () => press("title", 100, 50, 2), 1],
    [
      "a move after the button was let go",
      () => {
        press("title");
        window.dispatchEvent(new MouseEvent("mouseup"));
      },
      1,
    ],
    ["a move with no button held", () => press("title"), 0],
  ])("%s does not move the window", async (_name, begin, buttons) => {
    begin();
    move(200, 200, buttons);
    await settle();
    expect(dragCalls()).toBe(0);
  });

  it("stops listening once destroyed", async () => {
    action.destroy();
    press("title");
    move(200, 200);
    await settle();
    expect(dragCalls()).toBe(0);
  });
});

describe("double-click", () => {
  it.each([
    ["title", 1],
    ["close", 0],
    ["inner", 0],
  ])("on #%s toggles maximise %i times", async (target, expected) => {
    document.getElementById(target)!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, button: 0 }));
    await settle();
    expect(calls.filter((call) => call.cmd === "shell:window.toggle_maximize")).toHaveLength(expected);
  });
});
