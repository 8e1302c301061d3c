import { describe, expect, it } from "vitest";

import { windowBackgrounds } from "./windowBackgrounds";

describe("the window backgrounds file", () => {
  it("gives each built-in theme the colour its editor area shows: a light theme's own, else the stock dark one", () => {
    const table = JSON.parse(windowBackgrounds()) as Record<string, string>;
    expect(Object.keys(table)).toHaveLength(11);
    expect(table).toMatchObject({
      light: "#fafafa",
      solarizedLight: "#fdf6e3",
      warmPaper: "#f5f0e8",
      dark: "#282c34",
      nord: "#282c34",
      terminalGreen: "#282c34",
    });
    for (const colour of Object.values(table)) expect(colour).toMatch(/^#[0-9a-f]{6}$/);
  });
});
