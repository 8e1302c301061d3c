// A release feed on the loopback interface, signed with keys made in the run, and a copy of the
// program for it to update: an install replaces the copy, never build/korvane. Every signature
// names its release in the trusted comment, as a real release's does: "korvane <version> <platform>".

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { korvaneBinary } from "./korvane";

/** This machine's platform key, as the release manifest names it. */
export const platform = process.arch === "arm64" ? "linux-aarch64" : "linux-x86_64";
/** A platform that is not this one. */
export const otherPlatform = platform === "linux-x86_64" ? "linux-aarch64" : "linux-x86_64";
/** A body streamed in 64 KiB pieces until the client hangs up, or this many bytes. */
const endlessBound = 256 * 1024 * 1024;

/** What the loopback server answers for one path. */
export interface Route {
  status: number;
  body?: Buffer | string;
  headers?: Record<string, string>;
  /** Streams without end (up to 256 MiB) instead of sending `body`. */
  endless?: boolean;
  /** The answer waits until this settles. */
  after?: Promise<void>;
  /** Drops the connection without an answer, as a network that went away does. */
  hangUp?: boolean;
}

/** The two signing keys of a run: the one the program trusts, and a stranger's. */
export type SigningKey = "release" | "other";

/** How a package is signed. */
export interface SignOptions {
  /** Signs the whole file instead of its hash. */
  legacy?: boolean;
  /** The release the trusted comment names; the offered 0.2.0 for this platform unless given. */
  signedAs?: string;
}

/** The feed server, its keys and what it was asked. */
export interface UpdateFeed {
  /** Where the server listens: `http://127.0.0.1:<port>`. */
  base: string;
  /** The folder of the run: keys, and the program copies made by `copyProgram`. */
  work: string;
  /** What the server answers, by path; a path without a route answers 404. */
  routes: Map<string, Route>;
  /** Every path asked for, in order. */
  requests: string[];
  /** Bytes written for endless answers since the last reset. */
  streamed(): number;
  /** Forgets the routes, the requests and the count of streamed bytes, for the next test. */
  reset(): void;
  /** The public key file of `key`, base64-encoded, as the program takes it. */
  publicKey(key: SigningKey): string;
  /** Signs `file`, naming the release in the trusted comment; answers the base64 signature. */
  sign(file: string, key: SigningKey, options?: SignOptions): string;
  /** A manifest offering `version` with this platform's package at `packagePath` on this server. */
  manifest(version: string, packagePath: string, packageSignature: string): string;
  close(): Promise<void>;
}

/** Writes 64 KiB pieces as fast as the client takes them, until it goes away. */
function streamEndlessly(response: ServerResponse, count: (bytes: number) => void) {
  const piece = Buffer.alloc(64 * 1024, " ");
  let sent = 0;
  const more = () => {
    while (sent < endlessBound && !response.destroyed) {
      sent += piece.length;
      count(piece.length);
      if (!response.write(piece)) return;
    }
    if (!response.destroyed) response.end();
  };
  response.on("drain", more);
  more();
}

/** Makes the keys of a run and starts the feed server on 127.0.0.1. */
export async function startUpdateFeed(): Promise<UpdateFeed> {
  const work = mkdtempSync(join(tmpdir(), "korvane-updates-"));
  for (const name of ["release", "other"]) {
    execFileSync("minisign", ["-G", "-W", "-p", join(work, `${name}.pub`), "-s", join(work, `${name}.key`)], {
      stdio: "ignore",
    });
  }
  const routes = new Map<string, Route>();
  const requests: string[] = [];
  let streamed = 0;
  const server: Server = createServer((request, response) => {
    const path = request.url ?? "";
    requests.push(path);
    const route = routes.get(path);
    void (route?.after ?? Promise.resolve()).then(() => {
      if (route?.hangUp) {
        request.socket.destroy();
        return;
      }
      response.writeHead(route?.status ?? 404, route?.headers);
      if (route?.endless) streamEndlessly(response, (bytes) => (streamed += bytes));
      else response.end(route?.body ?? "not here");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  return {
    base,
    work,
    routes,
    requests,
    streamed: () => streamed,
    reset() {
      routes.clear();
      requests.length = 0;
      streamed = 0;
    },
    publicKey: (key) => readFileSync(join(work, `${key}.pub`)).toString("base64"),
    sign(file, key, options = {}) {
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
    },
    manifest(version, packagePath, packageSignature) {
      return JSON.stringify({
        version,
        notes: "Faster start",
        pub_date: "2026-12-01T10:00:00Z",
        platforms: { [platform]: { url: `${base}${packagePath}`, signature: packageSignature } },
      });
    },
    async close() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      rmSync(work, { recursive: true, force: true });
    },
  };
}

/** A copy of the program in a folder of its own, and the "new version" an update brings. */
export interface ProgramCopy {
  folder: string;
  /** The copy of build/korvane that the test runs and an install replaces. */
  executable: string;
  /** The new version: a small program that writes `marker` when it runs. */
  newProgram: string;
  /** The file the new version leaves when it runs. */
  marker: string;
}

/** Copies the program into a new folder under `work`, beside a new version to offer. */
export function copyProgram(work: string): ProgramCopy {
  const folder = mkdtempSync(join(work, "app-"));
  const executable = join(folder, "korvane");
  copyFileSync(korvaneBinary, executable);
  chmodSync(executable, 0o755);
  const marker = join(folder, "restarted");
  const newProgram = join(folder, "new-korvane");
  writeFileSync(newProgram, `#!/bin/sh\necho "new version ran" > '${marker}'\n`);
  return { folder, executable, newProgram, marker };
}

/** The SHA-256 of a file, to tell whether it changed. */
export function digest(path: string): string {
  return createHash("sha256").update(readFileSync(path)).digest("hex");
}
