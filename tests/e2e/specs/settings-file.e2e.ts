// A settings file that a hand edit left unreadable (one trailing comma) is kept aside as
// settings.json.broken before the first save writes over it, and the status bar says so.

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import { button, statusBar, waitForEditor, writeSettings } from "../support/workspace";

let app: Korvane | undefined;
let configDir: string | undefined;

afterEach(async () => {
  await app?.end();
  app = undefined;
  if (configDir) rmSync(configDir, { recursive: true, force: true });
});

it("keeps an unreadable settings.json as settings.json.broken at the first save and says so", async () => {
  configDir = mkdtempSync(join(tmpdir(), "korvane-settings-"));
  const file = join(configDir, "com.korvane.app", "settings.json");
  writeSettings(configDir, { fontSize: 20 });
  const broken = readFileSync(file, "utf8").replace(/\s*}\s*$/, ",\n}");
  writeFileSync(file, broken);
  app = await launchKorvane({ configDir });
  await waitForEditor(app);

  await (await button(app, "Wrap")).click();
  const told = "settings.json could not be read; it was kept as settings.json.broken";
  expect(await poll(async () => (await statusBar(app!)).includes(told), 10_000)).toBe(true);
  expect(readFileSync(`${file}.broken`, "utf8")).toBe(broken);
  expect(JSON.parse(readFileSync(file, "utf8"))).toMatchObject({ wordWrap: true, fontSize: 14 });
});
