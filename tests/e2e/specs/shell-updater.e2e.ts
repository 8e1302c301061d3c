// Updates end to end: a copy of the program checks a release feed served on the
// loopback interface, installs a package signed by a key made in this run, and
// restarts into it; every kind of bad release leaves the program's file exactly
// as it was. The feed and key come from KORVANE_TEST_UPDATE_FEED and
// KORVANE_TEST_UPDATE_PUBKEY, which the program honours only under automation.
// Every signature names its release in the trusted comment, as a real release's
// does: "korvane <version> <platform>".

import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { freePort, poll } from "../support/processes.mjs";
import {
  copyProgram,
  digest,
  otherPlatform,
  platform,
  startUpdateFeed,
  type SignOptions,
  type SigningKey,
  type UpdateFeed,
} from "../support/updateFeed";

let feed: UpdateFeed;
let feedBase: string;
let routes: UpdateFeed["routes"];

beforeAll(async () => {
  feed = await startUpdateFeed();
  feedBase = feed.base;
  routes = feed.routes;
});

afterAll(async () => {
  await feed.close();
});

const signature = (file: string, key: SigningKey, options?: SignOptions) => feed.sign(file, key, options);
const manifest = (version: string, packagePath: string, packageSignature: string) =>
  feed.manifest(version, packagePath, packageSignature);

let app: Korvane | undefined;
let appFolder: string;
let executable: string;
let marker: string;
let newProgram: string;

beforeEach(() => {
  feed.reset();
  ({ folder: appFolder, executable, marker, newProgram } = copyProgram(feed.work));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
});

async function launch(feedAddress = `${feedBase}/latest.json`, key: SigningKey = "release") {
  app = await launchKorvane({
    binary: executable,
    env: {
      KORVANE_TEST_UPDATE_FEED: feedAddress,
      KORVANE_TEST_UPDATE_PUBKEY: feed.publicKey(key),
    },
  });
  return app;
}

describe("the update check", () => {
  it.each([
    ["the same version", "0.1.0"],
    ["an older version", "0.0.9"],
    ["a pre-release of the same version", "0.1.0-rc.1"],
  ])("answers null when the feed offers %s", async (_name, version) => {
    routes.set("/latest.json", {
      status: 200,
      body: manifest(version, "/pkg", signature(newProgram, "release")),
    });
    const korvane = await launch();
    await expect(korvane.invoke("shell:updater.check")).resolves.toBeNull();
  });

  it("answers the newer release's record", async () => {
    routes.set("/latest.json", {
      status: 200,
      body: manifest("0.2.0", "/pkg", signature(newProgram, "release")),
    });
    const korvane = await launch();
    await expect(korvane.invoke("shell:updater.check")).resolves.toEqual({
      available: true,
      version: "0.2.0",
      currentVersion: "0.1.0",
      notes: "Faster start",
      date: "2026-12-01T10:00:00Z",
    });
  });

  it("follows a redirect to another address on this machine", async () => {
    routes.set("/latest.json", { status: 302, headers: { location: "/releases/latest.json" } });
    routes.set("/releases/latest.json", {
      status: 200,
      body: manifest("0.2.0", "/pkg", signature(newProgram, "release")),
    });
    const korvane = await launch();
    await expect(korvane.invoke("shell:updater.check")).resolves.toMatchObject({
      available: true,
      version: "0.2.0",
    });
  });
});

describe("installing an update", () => {
  it.each([
    ["prehashed", false],
    ["legacy", true],
  ])("puts a good %s-signed package in place and the restart runs it", async (_name, legacy) => {
    routes.set("/latest.json", {
      status: 200,
      body: manifest("0.2.0", "/korvane-0.2.0", signature(newProgram, "release", { legacy })),
    });
    routes.set("/korvane-0.2.0", { status: 200, body: readFileSync(newProgram) });
    const korvane = await launch();
    const update = await korvane.invoke<{ version: string }>("shell:updater.check");
    await expect(korvane.invoke("shell:updater.download_and_install", { update })).resolves.toBeNull();

    expect(digest(executable)).toBe(digest(newProgram));
    expect(statSync(executable).mode & 0o777).toBe(0o755);
    // The program still runs the old file until it restarts.
    expect(existsSync(marker)).toBe(false);
    await expect(korvane.invoke("shell:window.is_maximized")).resolves.toBe(false);

    await korvane.invoke("shell:process.restart");
    expect(await poll(() => existsSync(marker), 15_000)).toBe(true);
    expect(readFileSync(marker, "utf8")).toBe("new version ran\n");
    expect(await korvane.exitStatus()).toBe(0);
  });

  it("refuses to install a version the check did not offer", async () => {
    routes.set("/pkg", { status: 200, body: readFileSync(newProgram) });
    const before = digest(executable);
    const korvane = await launch();
    // The page's own update check may run meanwhile; until the feed answers, none can offer 0.2.0.
    await expect(
      korvane.invoke("shell:updater.download_and_install", { update: { version: "0.2.0" } }),
    ).rejects.toMatch(/not offered/);
    routes.set("/latest.json", {
      status: 200,
      body: manifest("0.2.0", "/pkg", signature(newProgram, "release")),
    });
    await korvane.invoke("shell:updater.check");
    await expect(
      korvane.invoke("shell:updater.download_and_install", { update: { version: "9.9.9" } }),
    ).rejects.toMatch(/not offered/);
    expect(digest(executable)).toBe(before);
  });
});

interface BadRelease {
  name: string;
  /** Sets up the server; answers the feed address to use. */
  serve: () => Promise<string> | string;
  /** Where the error shows: the check itself, or the install after a good check. */
  failsAt: "check" | "install";
  error: RegExp;
  /** What else must hold once the call failed. */
  afterwards?: () => void;
}

const badReleases: BadRelease[] = [
  {
    name: "a tampered package",
    serve: () => {
      routes.set("/latest.json", {
        status: 200,
        body: manifest("0.2.0", "/pkg", signature(newProgram, "release")),
      });
      const bytes = readFileSync(newProgram);
      bytes[bytes.length - 2] ^= 0x01;
      routes.set("/pkg", { status: 200, body: bytes });
      return `${feedBase}/latest.json`;
    },
    failsAt: "install",
    error: /rejected: the signature does not match the file/,
  },
  {
    name: "a package signed with another key",
    serve: () => {
      routes.set("/latest.json", {
        status: 200,
        body: manifest("0.2.0", "/pkg", signature(newProgram, "other")),
      });
      routes.set("/pkg", { status: 200, body: readFileSync(newProgram) });
      return `${feedBase}/latest.json`;
    },
    failsAt: "install",
    error: /rejected: the signature was made with another key/,
  },
  {
    name: "a package signed for an older release of another platform",
    serve: () => {
      routes.set("/latest.json", {
        status: 200,
        body: manifest(
          "0.2.0",
          "/pkg",
          signature(newProgram, "release", { signedAs: `korvane 0.0.1 ${otherPlatform}` }),
        ),
      });
      routes.set("/pkg", { status: 200, body: readFileSync(newProgram) });
      return `${feedBase}/latest.json`;
    },
    failsAt: "install",
    error: new RegExp(
      `rejected: it is signed as "korvane 0\\.0\\.1 ${otherPlatform}", not as "korvane 0\\.2\\.0 ${platform}"`,
    ),
  },
  {
    name: "a package that is not there",
    serve: () => {
      routes.set("/latest.json", {
        status: 200,
        body: manifest("0.2.0", "/gone", signature(newProgram, "release")),
      });
      return `${feedBase}/latest.json`;
    },
    failsAt: "install",
    error: /answered 404/,
  },
  {
    name: "a package that never ends",
    serve: () => {
      routes.set("/latest.json", {
        status: 200,
        body: manifest("0.2.0", "/pkg", signature(newProgram, "release")),
      });
      routes.set("/pkg", { status: 200, endless: true });
      return `${feedBase}/latest.json`;
    },
    failsAt: "install",
    error: /sent more than 128 MiB/,
    afterwards: () => expect(feed.streamed()).toBeLessThan(192 * 1024 * 1024),
  },
  {
    name: "a malformed manifest",
    serve: () => {
      routes.set("/latest.json", { status: 200, body: '{"version": "0.2.0", "platforms": ' });
      return `${feedBase}/latest.json`;
    },
    failsAt: "check",
    error: /not a JSON object/,
  },
  {
    name: "an endless manifest",
    serve: () => {
      routes.set("/latest.json", { status: 200, endless: true });
      return `${feedBase}/latest.json`;
    },
    failsAt: "check",
    error: /sent more than 1 MiB/,
    // The program stopped reading at its cap; the server wrote little more than
    // what the loopback connection buffers.
    afterwards: () => expect(feed.streamed()).toBeLessThan(64 * 1024 * 1024),
  },
  {
    name: "a manifest that announces more than 1 MiB",
    serve: () => {
      const body = " ".repeat(2 * 1024 * 1024) + "{}";
      routes.set("/latest.json", {
        status: 200,
        body,
        headers: { "content-length": String(body.length) },
      });
      return `${feedBase}/latest.json`;
    },
    failsAt: "check",
    error: /announced 2097154 bytes .*, more than the 1 MiB allowed/,
  },
  {
    name: "a feed that redirects in a loop",
    serve: () => {
      routes.set("/latest.json", { status: 302, headers: { location: "/latest.json" } });
      return `${feedBase}/latest.json`;
    },
    failsAt: "check",
    error: /redirected more than 5 times/,
  },
  {
    name: "a manifest without this platform",
    serve: () => {
      routes.set("/latest.json", {
        status: 200,
        body: JSON.stringify({
          version: "0.2.0",
          platforms: { "windows-x86_64": { url: "https://a/b", signature: "" } },
        }),
      });
      return `${feedBase}/latest.json`;
    },
    failsAt: "check",
    error: new RegExp(`no package for ${platform}`),
  },
  {
    name: "a feed that answers 404",
    serve: () => `${feedBase}/latest.json`,
    failsAt: "check",
    error: /answered 404/,
  },
  {
    name: "an unreachable feed",
    serve: async () => `http://127.0.0.1:${await freePort()}/latest.json`,
    failsAt: "check",
    error: /Could not connect/,
  },
  {
    name: "a plain-http feed off this machine",
    serve: () => "http://updates.korvane.app/latest.json",
    failsAt: "check",
    error: /only over HTTPS/,
  },
];

describe("a bad release", () => {
  it.each(badReleases)("($name) is an error and leaves the program's file unchanged", async (bad) => {
    const feedAddress = await bad.serve();
    const before = digest(executable);
    const mode = statSync(executable).mode;
    const korvane = await launch(feedAddress);

    const checked = korvane.invoke<{ version: string } | null>("shell:updater.check");
    if (bad.failsAt === "check") {
      await expect(checked).rejects.toMatch(bad.error);
    } else {
      const update = await checked;
      expect(update).toMatchObject({ available: true, version: "0.2.0" });
      await expect(korvane.invoke("shell:updater.download_and_install", { update })).rejects.toMatch(
        bad.error,
      );
    }

    bad.afterwards?.();
    expect(digest(executable)).toBe(before);
    expect(statSync(executable).mode).toBe(mode);
    // Nothing was left beside the program either.
    expect(execFileSync("ls", [appFolder], { encoding: "utf8" }).trim().split("\n").sort()).toEqual(
      [
        "korvane",
        "new-korvane",
        ...(existsSync(`${newProgram}.minisig`) ? ["new-korvane.minisig"] : []),
      ].sort(),
    );
    // The program goes on running as before.
    await expect(korvane.invoke("shell:window.is_maximized")).resolves.toBe(false);
  });
});
