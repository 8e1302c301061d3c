import { afterEach, describe, expect, it } from "vitest";

import { focusScope, moveFocus, nextTabStop, tabStops } from "./focusOrder";

afterEach(() => document.body.replaceChildren());

/** Builds `html` in the page and answers the names (ids) of its Tab stops in order. */
function stopsOf(html: string): string[] {
  document.body.innerHTML = html;
  return tabStops(document.body).map((element) => element.id);
}

describe("the Tab stops", () => {
  it.each([
    [
      "controls in document order",
      '<button id="a"></button><input id="b"><select id="c"></select>',
      ["a", "b", "c"],
    ],
    ["an editing host, without a tabindex", '<div id="text" contenteditable="true"></div>', ["text"]],
    [
      "a tabindex of 0, not one of -1",
      '<div id="zero" tabindex="0"></div><button id="minus" tabindex="-1"></button>',
      ["zero"],
    ],
    [
      "no disabled or hidden controls",
      '<button id="off" disabled></button><input id="h" type="hidden"><button id="on"></button>',
      ["on"],
    ],
    [
      "nothing under hidden or inert",
      '<div hidden><button id="x"></button></div><div inert><button id="y"></button></div>',
      [],
    ],
    ["no plain elements", '<div id="d"></div><span id="s"></span>', []],
    [
      "the search panel's fields before its buttons",
      '<button id="before"></button><div class="cm-search"><input id="find" class="cm-textfield"><button id="next"></button>' +
        '<label><input id="case" type="checkbox"></label><input id="replace" class="cm-textfield"><button id="close"></button></div>' +
        '<button id="after"></button>',
      ["before", "find", "replace", "next", "case", "close", "after"],
    ],
  ])("are %s", (_name, html, expected) => {
    expect(stopsOf(html)).toEqual(expected);
  });
});

describe("the next Tab stop", () => {
  const page = () => {
    document.body.innerHTML =
      '<button id="a"></button><section id="panel" tabindex="-1"><button id="b"></button><button id="c"></button></section><button id="d"></button>';
    return {
      stops: tabStops(document.body),
      byId: (id: string) => document.getElementById(id)!,
    };
  };

  it.each([
    ["a", false, "b"],
    ["d", false, "a"],
    ["a", true, "d"],
    ["c", true, "b"],
    // A panel that took the focus to be named: its first control follows it, the control before it precedes it.
    ["panel", false, "b"],
    ["panel", true, "a"],
  ])("from %s (backward: %s) is %s", (from, backward, expected) => {
    const { stops, byId } = page();
    expect(nextTabStop(stops, byId(from), backward)?.id).toBe(expected);
  });

  it("from the page's body is the first stop forward and the last backward", () => {
    const { stops } = page();
    expect([nextTabStop(stops, document.body, false)?.id, nextTabStop(stops, null, true)?.id]).toEqual([
      "a",
      "d",
    ]);
  });

  it("stays inside an open modal dialog", () => {
    document.body.innerHTML =
      '<button id="outside"></button><div role="dialog" aria-modal="true"><button id="one"></button><button id="two"></button></div>';
    document.getElementById("two")!.focus();
    expect(moveFocus(focusScope(document), false)?.id).toBe("one");
    expect(moveFocus(focusScope(document), true)?.id).toBe("two");
  });

  it("is nothing where there are no stops", () => {
    document.body.innerHTML = "<p>text</p>";
    expect(moveFocus(focusScope(document), false)).toBeUndefined();
  });
});
