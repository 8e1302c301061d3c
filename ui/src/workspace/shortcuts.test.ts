import { describe, expect, it } from "vitest";

import {
  alternativeKeys,
  shortcutFor,
  shortcutKeys,
  suppressesDefault,
  withShortcut,
  type ShortcutAction,
} from "./shortcuts";

type Modifier = "none" | "Ctrl" | "Meta" | "Shift" | "Ctrl+Shift" | "Meta+Shift";
const modifiers: Modifier[] = ["none", "Ctrl", "Meta", "Shift", "Ctrl+Shift", "Meta+Shift"];

/** What each key does under each modifier; keys typed with Shift arrive in upper case. */
const table: [key: string, shiftedKey: string, effects: Record<Modifier, ShortcutAction | null>][] = [
  [
    "Escape",
    "Escape",
    {
      none: "closeTopmost",
      Ctrl: "closeTopmost",
      Meta: "closeTopmost",
      Shift: "closeTopmost",
      "Ctrl+Shift": "closeTopmost",
      "Meta+Shift": "closeTopmost",
    },
  ],
  [
    "F1",
    "F1",
    {
      none: "openHelp",
      Ctrl: "openHelp",
      Meta: "openHelp",
      Shift: "openHelp",
      "Ctrl+Shift": "openHelp",
      "Meta+Shift": "openHelp",
    },
  ],
  [
    "Tab",
    "Tab",
    {
      none: "focusForward",
      Ctrl: null,
      Meta: null,
      Shift: "focusBackward",
      "Ctrl+Shift": null,
      "Meta+Shift": null,
    },
  ],
  [
    "n",
    "N",
    {
      none: null,
      Ctrl: "newDocument",
      Meta: "newDocument",
      Shift: null,
      "Ctrl+Shift": "newDocument",
      "Meta+Shift": "newDocument",
    },
  ],
  [
    "o",
    "O",
    {
      none: null,
      Ctrl: "openDocument",
      Meta: "openDocument",
      Shift: null,
      "Ctrl+Shift": "openDocument",
      "Meta+Shift": "openDocument",
    },
  ],
  [
    "s",
    "S",
    {
      none: null,
      Ctrl: "saveDocument",
      Meta: "saveDocument",
      Shift: null,
      "Ctrl+Shift": "saveDocumentAs",
      "Meta+Shift": "saveDocumentAs",
    },
  ],
  [
    "f",
    "F",
    {
      none: null,
      Ctrl: "triggerSearch",
      Meta: "triggerSearch",
      Shift: null,
      "Ctrl+Shift": "triggerSearch",
      "Meta+Shift": "triggerSearch",
    },
  ],
  [
    ",",
    "<",
    {
      none: null,
      Ctrl: "toggleSettings",
      Meta: "toggleSettings",
      Shift: null,
      "Ctrl+Shift": null,
      "Meta+Shift": null,
    },
  ],
  [
    "=",
    "+",
    {
      none: null,
      Ctrl: "fontSizeUp",
      Meta: "fontSizeUp",
      Shift: null,
      "Ctrl+Shift": "fontSizeUp",
      "Meta+Shift": "fontSizeUp",
    },
  ],
  [
    "-",
    "_",
    {
      none: null,
      Ctrl: "fontSizeDown",
      Meta: "fontSizeDown",
      Shift: null,
      "Ctrl+Shift": null,
      "Meta+Shift": null,
    },
  ],
  ["a", "A", { none: null, Ctrl: null, Meta: null, Shift: null, "Ctrl+Shift": null, "Meta+Shift": null }],
  ["z", "Z", { none: null, Ctrl: null, Meta: null, Shift: null, "Ctrl+Shift": null, "Meta+Shift": null }],
  ["F2", "F2", { none: null, Ctrl: null, Meta: null, Shift: null, "Ctrl+Shift": null, "Meta+Shift": null }],
];

const cases = table.flatMap(([key, shiftedKey, effects]) =>
  modifiers.map(
    (modifier) => [key, modifier, modifier.includes("Shift") ? shiftedKey : key, effects[modifier]] as const,
  ),
);

describe("the window's shortcuts", () => {
  it.each(cases)("%s with %s (key %s) asks for %s", (_key, modifier, key, effect) => {
    const press = {
      key,
      ctrlKey: modifier.startsWith("Ctrl"),
      metaKey: modifier.startsWith("Meta"),
      shiftKey: modifier.includes("Shift"),
    };
    expect(shortcutFor(press)).toBe(effect);
  });

  // WebKitGTK gives Shift+Tab (X's ISO_Left_Tab) the key "Unidentified"; the physical key is still Tab.
  it.each<[string, Partial<KeyboardEventInit>, ShortcutAction | null]>([
    [
      "Shift+Tab reported as Unidentified",
      { key: "Unidentified", code: "Tab", shiftKey: true },
      "focusBackward",
    ],
    ["Tab reported as Unidentified", { key: "Unidentified", code: "Tab" }, "focusForward"],
    ["an unidentified key elsewhere", { key: "Unidentified", code: "KeyQ", shiftKey: true }, null],
    ["Alt+Tab", { key: "Tab", code: "Tab", altKey: true }, null],
    ["Ctrl+Alt+S", { key: "s", code: "KeyS", ctrlKey: true, altKey: true }, "toggleSettings"],
    [
      "Ctrl+Alt+Shift+S",
      { key: "S", code: "KeyS", ctrlKey: true, altKey: true, shiftKey: true },
      "toggleSettings",
    ],
    ["Ctrl+Alt+N", { key: "n", code: "KeyN", ctrlKey: true, altKey: true }, null],
    ["Alt+S", { key: "s", code: "KeyS", altKey: true }, null],
  ])("%s asks for %s", (_name, init, effect) => {
    const press = { key: "", ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...init };
    expect(shortcutFor(press as Parameters<typeof shortcutFor>[0])).toBe(effect);
  });

  it("takes the key's default away for every action but Escape", () => {
    expect(suppressesDefault("closeTopmost")).toBe(false);
    for (const action of [
      "openHelp",
      "focusForward",
      "focusBackward",
      "newDocument",
      "saveDocumentAs",
      "fontSizeDown",
    ] as const) {
      expect(suppressesDefault(action)).toBe(true);
    }
  });
});

describe("the keys as the page writes them", () => {
  /** The key press a written shortcut stands for: its last cap, with the named modifiers. */
  const pressOf = (caps: readonly string[]) => {
    const named: Record<string, string> = { Esc: "Escape", "\u2212": "-" };
    const last = caps.at(-1)!;
    return {
      key: named[last] ?? (last.length === 1 ? last.toLowerCase() : last),
      ctrlKey: caps.includes("Ctrl"),
      metaKey: false,
      shiftKey: caps.includes("Shift"),
    };
  };

  it.each(Object.entries(shortcutKeys))("writes %s as keys that ask for it", (action, caps) => {
    expect(shortcutFor(pressOf(caps))).toBe(action);
  });

  it.each(Object.entries(alternativeKeys))(
    "writes the second keys of %s as keys that ask for it",
    (action, caps) => {
      expect(shortcutFor({ ...pressOf(caps!), altKey: caps!.includes("Alt") })).toBe(action);
    },
  );

  it.each<[string, ShortcutAction, string]>([
    ["Save", "saveDocument", "Save (Ctrl+S)"],
    ["Save As", "saveDocumentAs", "Save As (Ctrl+Shift+S)"],
    ["Settings", "toggleSettings", "Settings (Ctrl+, / Ctrl+Alt+S)"],
    ["Help", "openHelp", "Help (F1)"],
  ])("names the shortcut after a tooltip's text: %s", (text, action, tooltip) => {
    expect(withShortcut(text, action)).toBe(tooltip);
  });
});
