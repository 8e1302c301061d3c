// Ending the program from the page with a chosen exit status.

import { afterEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";

let app: Korvane | undefined;

afterEach(async () => {
  await app?.end();
  app = undefined;
});

describe("process exit", () => {
  it.each([0, 3, 255])("ends the program with status %i", async (code) => {
    app = await launchKorvane();
    await expect(app.invoke("shell:process.exit", { code })).resolves.toBeNull();
    expect(await app.exitStatus()).toBe(code);
  });

  it("refuses a status that is not a whole number from 0 to 255 and keeps running", async () => {
    app = await launchKorvane();
    for (const code of [256, -1, 1.5, "0", null]) {
      await expect(app.invoke("shell:process.exit", { code })).rejects.toMatch(/`code`/);
    }
    await expect(app.invoke("shell:window.is_maximized")).resolves.toBe(false);
  });
});
