// Web and mail addresses go to the system's default program: the page's own
// request and a link that would open a new window. Any other kind of address is
// refused. The "default program" here is a script registered for the https and
// mailto schemes in a data folder of this run; it writes down what it was given.

import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";

let work: string;
let dataHome: string;
let opened: string;
let environment: string;
let app: Korvane | undefined;

beforeAll(() => {
  work = mkdtempSync(join(tmpdir(), "korvane-opener-"));
  dataHome = join(work, "data");
  opened = join(work, "opened.txt");
  environment = join(work, "environment.txt");
  const applications = join(dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  const handler = join(work, "fake-browser");
  writeFileSync(
    handler,
    `#!/bin/sh\nprintf '%s\\n' "\${WEBKIT_DISABLE_DMABUF_RENDERER-unset}" > '${environment}'\nprintf '%s\\n' "$1" >> '${opened}'\n`,
  );
  chmodSync(handler, 0o755);
  writeFileSync(
    join(applications, "fake-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Fake browser",
      `Exec=${handler} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;",
      "",
    ].join("\n"),
  );
  writeFileSync(
    join(applications, "mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=fake-browser.desktop",
      "x-scheme-handler/https=fake-browser.desktop",
      "x-scheme-handler/mailto=fake-browser.desktop",
      "",
    ].join("\n"),
  );
});

afterAll(() => rmSync(work, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(opened, { force: true });
  rmSync(environment, { force: true });
});

const openedLines = () => (existsSync(opened) ? readFileSync(opened, "utf8").trim().split("\n") : []);

describe("opening addresses", () => {
  it("hands web and mail addresses to the default program", async () => {
    app = await launchKorvane({ env: { XDG_DATA_HOME: dataHome } });
    const addresses = ["https://korvane.app/help?x=1", "mailto:team@korvane.app", "HTTP://127.0.0.1:9/"];
    for (const url of addresses) {
      await expect(app.invoke("shell:opener.open_url", { url })).resolves.toBeNull();
    }
    expect(await poll(() => openedLines().length === addresses.length, 10_000)).toBe(true);
    expect(openedLines().sort()).toEqual([...addresses].sort());
  });

  // The program turns WebKit's DMA-BUF renderer off for its own web process only.
  it.each([
    ["the user did not set it", undefined, "unset"],
    ["the user set it", "0", "0"],
  ])("starts the default program with the user's renderer switch when %s", async (_case, value, seen) => {
    const env: Record<string, string> = { XDG_DATA_HOME: dataHome };
    if (value !== undefined) env.WEBKIT_DISABLE_DMABUF_RENDERER = value;
    else
      expect(
        process.env.WEBKIT_DISABLE_DMABUF_RENDERER,
        "the test run itself sets no switch",
      ).toBeUndefined();
    app = await launchKorvane({ env });
    await app.invoke("shell:opener.open_url", { url: "https://korvane.app/" });
    expect(await poll(() => existsSync(environment), 10_000)).toBe(true);
    expect(readFileSync(environment, "utf8").trim()).toBe(seen);
  });

  it.each([
    "file:///etc/passwd",
    "javascript:alert(1)",
    "korvane://main/index.html",
    "ftp://example.com/",
    "notes.md",
  ])("refuses %s and starts nothing", async (url) => {
    app = app ?? (await launchKorvane({ env: { XDG_DATA_HOME: dataHome } }));
    await expect(app.invoke("shell:opener.open_url", { url })).rejects.toBe(
      `only http, https and mailto addresses can be opened, not "${url}"`,
    );
    expect(openedLines()).toEqual([]);
  });

  it("sends a link that would open a new window to the default program and stays on the page", async () => {
    app = await launchKorvane({ env: { XDG_DATA_HOME: dataHome } });
    await app.browser.execute(() => {
      const link = document.createElement("a");
      link.href = "https://korvane.app/release-notes";
      link.target = "_blank";
      link.id = "e2e-link";
      link.textContent = "Release notes";
      link.style.cssText = "position:fixed;top:50px;left:50px;z-index:99999;font-size:30px;background:#fff";
      document.body.append(link);
    });
    await app.browser.$("#e2e-link").click();
    expect(await poll(() => openedLines().length === 1, 10_000)).toBe(true);
    expect(openedLines()).toEqual(["https://korvane.app/release-notes"]);
    expect(await app.browser.getUrl()).toBe("korvane://main/index.html");
  });

  it("sends a link clicked with Ctrl held to the default program", async () => {
    app = await launchKorvane({ env: { XDG_DATA_HOME: dataHome } });
    await app.browser.execute(() => {
      const link = document.createElement("a");
      link.href = "https://korvane.app/changes";
      link.textContent = "Changes";
      link.style.cssText = "position:fixed;top:40px;left:40px;z-index:99999;font-size:30px;background:#fff";
      document.body.append(link);
    });
    x11("xdotool", ["mousemove", "--window", app.windowId, "60", "55"]);
    x11("xdotool", ["keydown", "ctrl", "click", "1", "keyup", "ctrl"]);
    expect(await poll(() => openedLines().length === 1, 10_000)).toBe(true);
    expect(openedLines()).toEqual(["https://korvane.app/changes"]);
  });
});
