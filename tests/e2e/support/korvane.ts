// Starts the real korvane executable under WebKitWebDriver (launcher.mjs, shared with the
// benchmarks) on the test display and hands the test a WebDriver session on it, with a fresh
// configuration folder of its own and calls into the page's own script world.

import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { inject } from "vitest";

import {
  korvaneBinary,
  launchKorvane as launch,
  type LaunchOptions as BaseLaunchOptions,
  type Launched,
} from "./launcher.mjs";

export { korvaneBinary };

/** How a test starts korvane; the display is always the test display. */
export type LaunchOptions = Omit<BaseLaunchOptions, "display" | "parentDir">;

/** One running korvane and its WebDriver session, with calls into the page. */
export interface Korvane extends Launched {
  /**
   * Runs a function in the page's own script world and answers what it returns
   * (awaited), or rejects with what it threw (an Error's message, or the value).
   * WebDriver's own scripts run in an isolated world that cannot reach the page's
   * globals or its message handler; the function's source is carried over as text,
   * so it may use only its arguments (JSON values) and the page's globals.
   */
  inPage<T = unknown>(fn: (...args: never[]) => unknown, ...args: unknown[]): Promise<T>;
  /** Calls a command through the page's bridge; resolves with its value or rejects with its error text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
}

/** Runs an X client on the test display and answers what it printed. */
export function x11(command: string, args: string[]): string {
  return execFileSync(command, args, {
    env: { ...process.env, DISPLAY: inject("display") },
    encoding: "utf8",
  }).trim();
}

/**
 * Kills the page's web process as a crash would; the window loads the page again and the
 * WebDriver session dies with the old page.
 */
export function killWebProcess(app: Korvane): void {
  process.kill(webProcessId(app), "SIGKILL");
}

/** The files the page's web process has mapped: its libraries and the modules it loaded. */
export function webProcessFiles(app: Korvane): Set<string> {
  const maps = readFileSync(`/proc/${webProcessId(app)}/maps`, "utf8");
  return new Set(maps.split("\n").flatMap((line) => /\s(\/\S.*)$/.exec(line)?.[1] ?? []));
}

function webProcessId(app: Korvane): number {
  const webProcess = Number(x11("pgrep", ["-P", String(app.pid), "-f", "WebKitWebProcess"]).split("\n")[0]);
  if (!(webProcess > 0)) throw new Error("the page's web process was not found");
  return webProcess;
}

async function runInPage<T>(
  browser: WebdriverIO.Browser,
  fn: (...args: never[]) => unknown,
  args: unknown[],
) {
  const answer = (await browser.executeAsync(
    (source: string, argsJson: string, done: (result: string) => void) => {
      const id = `korvane-e2e-${Math.random().toString(36).slice(2)}`;
      document.addEventListener(id, (event) => done((event as CustomEvent<string>).detail), { once: true });
      // An inline script runs in the page's world; DOM events cross between the worlds.
      const script = document.createElement("script");
      script.textContent = `(async () => {
        const send = (r) => document.dispatchEvent(new CustomEvent(${JSON.stringify(id)}, { detail: JSON.stringify(r) }));
        try { const value = await (${source})(...${argsJson}); send({ ok: true, value: value === undefined ? null : value }); }
        catch (error) { send({ ok: false, error: error instanceof Error ? error.message : error }); }
      })();`;
      document.head.append(script);
      script.remove();
    },
    fn.toString(),
    JSON.stringify(args),
  )) as string;
  const result = JSON.parse(answer) as { ok: true; value: T } | { ok: false; error: unknown };
  if (!result.ok) throw result.error;
  return result.value;
}

/** Starts korvane for WebDriver on the test display; every process it starts is ended by `end()`. */
export async function launchKorvane(options: LaunchOptions = {}): Promise<Korvane> {
  const launched = await launch({ ...options, display: inject("display") });
  const inPage = <T>(fn: (...args: never[]) => unknown, ...args: unknown[]) =>
    runInPage<T>(launched.browser, fn, args);
  return {
    ...launched,
    inPage,
    invoke<T>(command: string, args: Record<string, unknown> = {}) {
      return inPage<T>(
        (cmd: string, callArgs: Record<string, unknown>) =>
          window.webkit!.messageHandlers!.korvane!.postMessage({ cmd, args: callArgs }),
        command,
        args,
      );
    },
  };
}

declare global {
  interface Window {
    webkit?: {
      messageHandlers?: {
        korvane?: { postMessage(message: unknown): Promise<unknown> };
      };
    };
  }
}
