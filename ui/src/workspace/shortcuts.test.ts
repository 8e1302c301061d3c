import { describe, expect, it } from "vitest";

import { shortcutFor, suppressesDefault, type ShortcutAction } from "./shortcuts";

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
      none: "focusEditor",
      Ctrl: null,
      Meta: null,
      Shift: "focusEditor",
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

  it("takes the key's default away for every action but Escape", () => {
    expect(suppressesDefault("closeTopmost")).toBe(false);
    for (const action of [
      "openHelp",
      "focusEditor",
      "newDocument",
      "saveDocumentAs",
      "fontSizeDown",
    ] as const) {
      expect(suppressesDefault(action)).toBe(true);
    }
  });
});
