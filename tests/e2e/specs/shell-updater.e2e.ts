// Updates end to end: a copy of the program checks a release feed served on the
// loopback interface, installs a package signed by a key made in this run, and
// restarts into it; every kind of bad release leaves the program's file exactly
// as it was. The feed and key come from KORVANE_TEST_UPDATE_FEED and
// KORVANE_TEST_UPDATE_PUBKEY, which the program honours only under automation.
// Every signature names its release in the trusted comment, as a real release's
// does: "korvane <version> <platform>".

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { createServer, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { korvaneBinary, launchKorvane, type Korvane } from "../support/korvane";
import { freePort, poll } from "../support/processes";

const platform = process.arch === "arm64" ? "linux-aarch64" : "linux-x86_64";
const otherPlatform = platform === "linux-x86_64" ? "linux-aarch64" : "linux-x86_64";
/** A body streamed in 64 KiB pieces until the client hangs up, or this many bytes. */
const endlessBound = 256 * 1024 * 1024;

let work: string;
let server: Server;
let feedBase: string;
/** What the loopback server answers, by path. */
interface Route {
  status: number;
  body?: Buffer | string;
  headers?: Record<string, string>;
  /** Streams without end (up to `endlessBound`) instead of sending `body`. */
  endless?: boolean;
}
const routes = new Map<string, Route>();
/** Bytes the server wrote for endless answers. */
let streamed = 0;

/** Writes 64 KiB pieces as fast as the client takes them, until it goes away. */
function streamEndlessly(response: ServerResponse) {
  const piece = Buffer.alloc(64 * 1024, " ");
  let sent = 0;
  const more = () => {
    while (sent < endlessBound && !response.destroyed) {
      sent += piece.length;
      streamed += piece.length;
      if (!response.write(piece)) return;
    }
    if (!response.destroyed) response.end();
  };
  response.on("drain", more);
  more();
}

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), "korvane-updates-"));
  for (const name of ["release", "other"]) {
    execFileSync("minisign", ["-G", "-W", "-p", join(work, `${name}.pub`), "-s", join(work, `${name}.key`)], {
      stdio: "ignore",
    });
  }
  server = createServer((request, response) => {
    const route = routes.get(request.url ?? "");
    response.writeHead(route?.status ?? 404, route?.headers);
    if (route?.endless) streamEndlessly(response);
    else response.end(route?.body ?? "not here");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  feedBase = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  rmSync(work, { recursive: true, force: true });
});

interface SignOptions {
  /** Signs the whole file instead of its hash. */
  legacy?: boolean;
  /** The release the trusted comment names; the offered 0.2.0 for this platform unless given. */
  signedAs?: string;
}

/** Signs `file` with a key of this run, naming the release in the trusted comment. */
function signature(file: string, key: "release" | "other", options: SignOptions = {}): string {
  const { legacy = false, signedAs = `korvane 0.2.0 ${platform}` } = options;
  execFileSync(
    "minisign",
    [
      "-S",
      ...(legacy ? ["-l"] : []),
      "-s",
      join(work, `${key}.key`),
      "-m",
      file,
      "-x",
      `${file}.minisig`,
      "-t",
      signedAs,
    ],
    { stdio: "ignore" },
  );
  return readFileSync(`${file}.minisig`).toString("base64");
}

function manifest(version: string, packagePath: string, packageSignature: string): string {
  return JSON.stringify({
    version,
    notes: "Faster start",
    pub_date: "2026-12-01T10:00:00Z",
    platforms: { [platform]: { url: `${feedBase}${packagePath}`, signature: packageSignature } },
  });
}

const digest = (path: string) => createHash("sha256").update(readFileSync(path)).digest("hex");

let app: Korvane | undefined;
let appFolder: string;
let executable: string;
let marker: string;
let newProgram: string;

beforeEach(() => {
  routes.clear();
  streamed = 0;
  appFolder = mkdtempSync(join(work, "app-"));
  executable = join(appFolder, "korvane");
  copyFileSync(korvaneBinary, executable);
  chmodSync(executable, 0o755);
  marker = join(appFolder, "restarted");
  // The "new version" is a small program that leaves a mark when it runs.
  newProgram = join(appFolder, "new-korvane");
  writeFileSync(newProgram, `#!/bin/sh\necho "new version ran" > '${marker}'\n`);
});

afterEach(async () => {
  await app?.end();
  app = undefined;
});

async function launch(feed = `${feedBase}/latest.json`, key = "release") {
  app = await launchKorvane({
    binary: executable,
    env: {
      KORVANE_TEST_UPDATE_FEED: feed,
      KORVANE_TEST_UPDATE_PUBKEY: readFileSync(join(work, `${key}.pub`)).toString("base64"),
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
    routes.set("/latest.json", {
      status: 200,
      body: manifest("0.2.0", "/pkg", signature(newProgram, "release")),
    });
    routes.set("/pkg", { status: 200, body: readFileSync(newProgram) });
    const before = digest(executable);
    const korvane = await launch();
    await expect(
      korvane.invoke("shell:updater.download_and_install", { update: { version: "0.2.0" } }),
    ).rejects.toMatch(/not offered/);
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
    afterwards: () => expect(streamed).toBeLessThan(192 * 1024 * 1024),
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
    afterwards: () => expect(streamed).toBeLessThan(64 * 1024 * 1024),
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
    const feed = await bad.serve();
    const before = digest(executable);
    const mode = statSync(executable).mode;
    const korvane = await launch(feed);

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
