// The Debian package as a user gets it: the .deb that `make package` built,
// unpacked with dpkg-deb into a folder outside the checkout and started from
// there. The window opens with the page and carries the class the desktop entry
// names; the entry's program and icons are where it says; and the program never
// asks an update feed, not even the test feed that the development build follows
// under automation: the package manager updates an installed copy.

import { execFileSync } from "node:child_process";
import {
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { korvaneBinary, launchKorvane, webProcessFiles, x11, type Korvane } from "../support/korvane";
import { waitForTitle } from "../support/workspace";

const here = dirname(fileURLToPath(import.meta.url));
/** Where `make package` leaves the package; KORVANE_PACKAGE_DIR names another folder. */
const packageDir = resolve(process.env.KORVANE_PACKAGE_DIR ?? join(here, "../../../build/package"));
const appId = "com.korvane.app";
const iconSizes = [16, 32, 48, 64, 128, 256];

let root: string;
let program: string;
let app: Korvane | undefined;

function thePackage(): string {
  const found = readdirSync(packageDir).filter((name) => name.endsWith(".deb"));
  if (found.length !== 1) {
    throw new Error(
      `expected one .deb in ${packageDir} (make package), found: ${found.join(", ") || "none"}`,
    );
  }
  return join(packageDir, found[0]!);
}

/** The [Desktop Entry] group's keys without a locale, as the menu reads them. */
function desktopEntry(): Map<string, string> {
  const text = readFileSync(join(root, `usr/share/applications/${appId}.desktop`), "utf8");
  const entry = new Map<string, string>();
  let group = "";
  for (const line of text.split("\n")) {
    const header = /^\[(.+)\]$/.exec(line);
    if (header) group = header[1]!;
    const pair = /^([A-Za-z0-9-]+)=(.*)$/.exec(line);
    if (group === "Desktop Entry" && pair) entry.set(pair[1]!, pair[2]!);
  }
  return entry;
}

/** Width and height from a PNG file's header, or null when it is no PNG. */
function pngSize(path: string): [number, number] | null {
  const bytes = readFileSync(path);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes.subarray(0, 8).equals(signature) || bytes.toString("latin1", 12, 16) !== "IHDR") return null;
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

beforeAll(() => {
  root = mkdtempSync(join(tmpdir(), "korvane-package-"));
  execFileSync("dpkg-deb", ["-x", thePackage(), root]);
  program = join(root, "usr/bin/korvane");
});

afterAll(() => {
  rmSync(root, { recursive: true, force: true });
});

afterEach(async () => {
  await app?.end();
  app = undefined;
});

describe("the installed program", () => {
  it("opens its window with the page and runs its page extension, started outside the checkout", async () => {
    app = await launchKorvane({ binary: program, cwd: root });
    expect(readlinkSync(`/proc/${app.pid}/exe`)).toBe(program);
    expect(readlinkSync(`/proc/${app.pid}/cwd`)).toBe(root);
    expect(await app.browser.getUrl()).toBe("korvane://main/index.html");
    expect(await app.browser.getTitle()).toBe("korvane");
    await app.browser.$('[role="textbox"]').waitForDisplayed({ timeout: 10_000 });
    await waitForTitle(app, "Untitled — korvane");
    expect(webProcessFiles(app)).toContain(
      join(root, "usr/lib/korvane/page-extension/libkorvane_page_extension.so"),
    );
  });

  it("carries the window class its desktop entry names, so a dock groups it under the launcher", async () => {
    app = await launchKorvane({ binary: program, cwd: root });
    // WM_CLASS(STRING) = "instance", "class"
    const classes = [...x11("xprop", ["-id", app.windowId, "WM_CLASS"]).matchAll(/"([^"]*)"/g)].map(
      (match) => match[1],
    );
    expect(classes).toHaveLength(2);
    expect(classes).toContain(desktopEntry().get("StartupWMClass"));
  });
});

describe("the desktop entry", () => {
  it("starts the package's program and names icons the package holds in every size", () => {
    const entry = desktopEntry();
    const command = entry.get("Exec")?.split(" ")[0] ?? "";
    expect(command).toBe("korvane");
    expect(statSync(join(root, "usr/bin", command)).mode & 0o111).toBe(0o111);

    const icon = entry.get("Icon") ?? "";
    expect(icon).toBe(appId);
    const icons = join(root, "usr/share/icons/hicolor");
    for (const size of iconSizes) {
      expect(pngSize(join(icons, `${size}x${size}/apps/${icon}.png`)), `${size}x${size}`).toEqual([
        size,
        size,
      ]);
    }
    expect(readFileSync(join(icons, `scalable/apps/${icon}.svg`), "utf8")).toMatch(/<svg[\s>]/);
  });

  it("is the launchable the AppStream metadata names", () => {
    const metadata = readFileSync(join(root, `usr/share/metainfo/${appId}.metainfo.xml`), "utf8");
    expect(metadata).toContain(`<id>${appId}</id>`);
    expect(metadata).toContain(`<launchable type="desktop-id">${appId}.desktop</launchable>`);
  });
});

describe("updates of the installed program", () => {
  let work: string;
  let server: Server;
  let feed: string;
  const requests: string[] = [];

  beforeAll(async () => {
    // A feed that offers a newer, properly signed release to whoever asks.
    work = mkdtempSync(join(tmpdir(), "korvane-package-feed-"));
    const newProgram = join(work, "new-korvane");
    writeFileSync(newProgram, "#!/bin/sh\n");
    execFileSync("minisign", ["-G", "-W", "-p", join(work, "key.pub"), "-s", join(work, "key")], {
      stdio: "ignore",
    });
    const platform = process.arch === "arm64" ? "linux-aarch64" : "linux-x86_64";
    execFileSync(
      "minisign",
      ["-S", "-s", join(work, "key"), "-m", newProgram, "-t", `korvane 9.9.9 ${platform}`],
      {
        stdio: "ignore",
      },
    );
    server = createServer((request, response) => {
      requests.push(request.url ?? "");
      response.writeHead(200, { "content-type": "application/json" });
      response.end(
        JSON.stringify({
          version: "9.9.9",
          platforms: {
            [platform]: {
              url: feed.replace("latest.json", "new-korvane"),
              signature: readFileSync(`${newProgram}.minisig`).toString("base64"),
            },
          },
        }),
      );
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
    feed = `http://127.0.0.1:${(server.address() as AddressInfo).port}/latest.json`;
  });

  afterAll(async () => {
    await new Promise((done) => server.close(done));
    rmSync(work, { recursive: true, force: true });
  });

  const launchWithTestFeed = (binary: string) =>
    launchKorvane({
      binary,
      cwd: root,
      env: {
        KORVANE_TEST_UPDATE_FEED: feed,
        KORVANE_TEST_UPDATE_PUBKEY: readFileSync(join(work, "key.pub")).toString("base64"),
      },
    });

  it("reach the development build through the test feed", async () => {
    // The same feed and environment do reach a build whose updates are on, so the
    // silence below is the package's own doing.
    requests.length = 0;
    app = await launchWithTestFeed(korvaneBinary);
    await expect(app.invoke("shell:updater.check")).resolves.toMatchObject({
      available: true,
      version: "9.9.9",
    });
    expect(requests).toContain("/latest.json");
  });

  it("are never looked for: the check answers null and no feed hears from it", async () => {
    requests.length = 0;
    app = await launchWithTestFeed(program);
    await expect(app.invoke("shell:updater.check")).resolves.toBeNull();
    await expect(
      app.invoke("shell:updater.download_and_install", { update: { version: "9.9.9" } }),
    ).rejects.toMatch(/not offered/);
    await app.end();
    app = undefined;
    expect(requests).toEqual([]);
  });
});
