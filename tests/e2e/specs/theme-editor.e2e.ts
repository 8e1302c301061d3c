// The theme editor in the real window, used as a user uses it: a theme made from Nord with one
// colour changed is saved under a Japanese name, listed, loaded back after a restart, exported
// through the real save dialog and imported through the real open dialog; deleting asks first;
// and a crafted theme file whose colour would make the page fetch an address is refused.

import { createServer, type Server } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import {
  clickWithPointer,
  openThemeEditor,
  panelButton,
  rootVariable,
  themesFolder,
  toolbarBackground,
  waitForValue,
} from "../support/panels";
import { poll } from "../support/processes.mjs";
import {
  answerQuestion,
  chooseInOpenDialog,
  chooseInSaveDialog,
  dialogLog,
  waitForEditor,
} from "../support/workspace";

const here = dirname(fileURLToPath(import.meta.url));
const themeFixture = readFileSync(
  join(here, "../../../ui/src/appearance/fixtures/nord-frost.korvane-theme.json"),
  "utf8",
);

let app: Korvane | undefined;
let folder: string;

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-theme-editor-"));
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
});

async function start(name: string): Promise<Korvane> {
  app = await launchKorvane({ configDir: join(folder, name) });
  await waitForEditor(app);
  return app;
}

/** The saved themes the editor lists, by the names it shows. */
function listedThemes(korvane: Korvane): Promise<string[]> {
  return korvane.browser.execute(() =>
    [...document.querySelectorAll(".theme-editor .saved .load")].map((row) => row.textContent!.trim()),
  );
}

/** The panel's message lines, success first. */
function messages(korvane: Korvane): Promise<string[]> {
  return korvane.browser.execute(() =>
    [...document.querySelectorAll(".theme-editor .message")].map((line) => line.textContent!.trim()),
  );
}

/** Types `text` over what a field of the theme editor held, as a user does, and presses Enter. */
async function typeInto(korvane: Korvane, selector: string, text: string): Promise<void> {
  await (await korvane.browser.$(selector)).click();
  await korvane.browser.keys(["Control", "a"]);
  await korvane.browser.keys([...text]);
  await korvane.browser.keys("Enter");
}

describe("the theme editor", () => {
  it("saves a theme made from Nord under a Japanese name, loads it after a restart, exports and imports it", async () => {
    const korvane = await start("round-trip");
    await openThemeEditor(korvane);
    await (await korvane.browser.$('.theme-editor .base[title="Nord"]')).click();
    await waitForValue(() => toolbarBackground(korvane), "rgb(40, 44, 52)");
    expect(await korvane.browser.execute(() => document.documentElement.dataset.theme)).toBe("custom");
    expect(await (await korvane.browser.$("#theme-name")).getValue()).toBe("Nord");

    await typeInto(korvane, 'input.hex[aria-label="Editor background, hex code"]', "#123456");
    await waitForValue(() => rootVariable(korvane, "--editor-bg"), "#123456");
    await typeInto(korvane, "#theme-name", "北欧の夜");
    await (await panelButton(korvane, "theme-editor", "Save")).click();
    await waitForValue(() => messages(korvane), ['Saved "北欧の夜"']);
    await waitForValue(() => listedThemes(korvane), ["北欧の夜"]);
    const saved = join(themesFolder(korvane), "北欧の夜.korvane-theme.json");
    const text = readFileSync(saved, "utf8");
    expect(
      text.startsWith('{\n  "version": 1,\n  "theme": {\n    "id": "custom",\n    "name": "北欧の夜",'),
    ).toBe(true);
    expect(JSON.parse(text).theme.colors).toMatchObject({ editorBg: "#123456", toolbarBg: "#282c34" });

    // A restart brings the default theme back; the saved theme waits in the list.
    await korvane.end();
    const again = await start("round-trip");
    await waitForValue(() => toolbarBackground(again), "rgb(24, 24, 37)");
    await openThemeEditor(again);
    await waitForValue(() => listedThemes(again), ["北欧の夜"]);
    await (await again.browser.$(".theme-editor .saved .load")).click();
    await waitForValue(() => rootVariable(again, "--editor-bg"), "#123456");
    expect(await toolbarBackground(again)).toBe("rgb(40, 44, 52)");
    expect(await (await again.browser.$("#theme-name")).getValue()).toBe("北欧の夜");

    const exported = join(folder, "shared", "northern-night.korvane-theme.json");
    mkdirSync(dirname(exported), { recursive: true });
    await (await panelButton(again, "theme-editor", "Export")).click();
    await chooseInSaveDialog(again, exported);
    expect(await poll(() => existsSync(exported), 10_000)).toBe(true);
    expect(readFileSync(exported, "utf8")).toBe(text);
    const exportDialog = (await dialogLog(again)).find((dialog) => dialog.kind === "save");
    expect(exportDialog?.filters).toEqual([{ name: "korvane Theme", patterns: ["*.[jJ][sS][oO][nN]"] }]);

    await clickWithPointer(again, '.theme-editor .base[title="Dracula"]');
    await waitForValue(() => rootVariable(again, "--editor-bg"), "#282a36");
    await clickWithPointer(again, '.theme-editor .action[title="Import"]');
    await chooseInOpenDialog(again, exported);
    await waitForValue(() => rootVariable(again, "--editor-bg"), "#123456");
    await waitForValue(() => messages(again), ['Imported "北欧の夜"']);
  });

  it("asks before deleting a saved theme; No keeps the file, Yes removes it", async () => {
    const configDir = join(folder, "delete");
    mkdirSync(join(configDir, "com.korvane.app", "themes"), { recursive: true });
    const work = join(configDir, "com.korvane.app", "themes", "Work.korvane-theme.json");
    writeFileSync(work, themeFixture);
    const korvane = await start("delete");
    await openThemeEditor(korvane);
    await waitForValue(() => listedThemes(korvane), ["Work"]);

    await (await korvane.browser.$(".theme-editor .saved .delete")).click();
    await answerQuestion(korvane, false);
    const question = (await dialogLog(korvane)).find((dialog) => dialog.kind === "ask");
    expect([question?.title, question?.message]).toEqual(["korvane", 'Delete "Work.korvane-theme.json"?']);
    expect(existsSync(work)).toBe(true);
    expect(await listedThemes(korvane)).toEqual(["Work"]);

    await (await korvane.browser.$(".theme-editor .saved .delete")).click();
    await answerQuestion(korvane, true);
    expect(await poll(() => !existsSync(work), 5000)).toBe(true);
    await waitForValue(async () => !!(await korvane.browser.$(".theme-editor .saved").isExisting()), false);
  });

  describe("a crafted theme file", () => {
    let server: Server;
    let requests: string[];
    let address: string;

    beforeAll(async () => {
      requests = [];
      server = createServer((request, response) => {
        requests.push(request.url ?? "");
        response.end();
      });
      await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
      const port = (server.address() as { port: number }).port;
      address = `http://127.0.0.1:${port}/leak`;
    });

    afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

    it("whose colour holds url(…) is refused on import with a message, and changes nothing", async () => {
      const crafted = join(folder, "crafted.korvane-theme.json");
      writeFileSync(crafted, themeFixture.replace('"#2e3440cc"', `"url(${address})"`));
      const korvane = await start("crafted");
      await openThemeEditor(korvane);
      await (await panelButton(korvane, "theme-editor", "Import")).click();
      await chooseInOpenDialog(korvane, crafted);
      await waitForValue(() => messages(korvane), ["Invalid theme file"]);
      expect(await rootVariable(korvane, "--editor-bg")).toBe("#1e1e2e");
      expect(await korvane.browser.execute(() => document.documentElement.dataset.theme)).toBe("dark");
      expect(await (await korvane.browser.$("#theme-name")).getValue()).toBe(
        "korvane Dark (Catppuccin Mocha)",
      );
      // Given time to fetch, the page asked for nothing.
      await korvane.browser.executeAsync((done: () => void) => setTimeout(done, 500));
      expect(requests).toEqual([]);
    });
  });
});
