// Starts the real korvane executable under WebKitWebDriver and hands the test a
// WebDriver session on it, with a fresh configuration folder of its own.

import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { inject } from "vitest";
import { remote } from "webdriverio";

import { freePort, poll, start, stop, stopPid, type Started } from "./processes";

const here = dirname(fileURLToPath(import.meta.url));

/** The executable the tests drive: build/korvane unless KORVANE_BINARY names another. */
export const korvaneBinary = resolve(process.env.KORVANE_BINARY ?? join(here, "../../../build/korvane"));

export interface LaunchOptions {
  /** Configuration folder (XDG_CONFIG_HOME); a new temporary one when absent. */
  configDir?: string;
  /** Extra environment for the program. */
  env?: Record<string, string>;
  /** Command-line arguments given to the program. */
  args?: string[];
  /** Another executable to run (a copy of build/korvane, say). */
  binary?: string;
  /** The folder the program starts in; the test runner's own when absent. */
  cwd?: string;
}

/** One running korvane and its WebDriver session. */
export interface Korvane {
  browser: WebdriverIO.Browser;
  /** XDG_CONFIG_HOME of this run; the program's folder is its com.korvane.app. */
  configDir: string;
  /** The program's process id. */
  pid: number;
  /** The main window's X window id (decimal), for xdotool and wmctrl. */
  windowId: string;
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
  /** Waits for the program to end by itself and answers its exit status. */
  exitStatus(timeoutMs?: number): Promise<number>;
  /** What the driver and the program printed (the page's console included). */
  output(): string;
  /** Ends the session and every process this launch started. */
  end(): Promise<void>;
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
  const webProcess = Number(x11("pgrep", ["-P", String(app.pid), "-f", "WebKitWebProcess"]).split("\n")[0]);
  if (!(webProcess > 0)) throw new Error("the page's web process was not found");
  process.kill(webProcess, "SIGKILL");
}

async function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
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

/** Starts korvane for WebDriver; every process it starts is ended by `end()`. */
export async function launchKorvane(options: LaunchOptions = {}): Promise<Korvane> {
  const runDir = mkdtempSync(join(tmpdir(), "korvane-e2e-"));
  const configDir = options.configDir ?? join(runDir, "config");
  const pidFile = join(runDir, "pid");
  const exitFile = join(runDir, "exit-status");
  const port = await freePort();
  const driver: Started = start("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    cwd: options.cwd,
    env: {
      ...process.env,
      DISPLAY: inject("display"),
      KORVANE_AUTOMATION: "1",
      KORVANE_BINARY: options.binary ?? korvaneBinary,
      KORVANE_PID_FILE: pidFile,
      KORVANE_EXIT_FILE: exitFile,
      XDG_CONFIG_HOME: configDir,
      // GTK's button mnemonics and the system's error texts follow the locale.
      LANG: "C.UTF-8",
      LC_ALL: "C.UTF-8",
      LANGUAGE: "",
      // The page checks for updates 3 s after start: unless a test serves a feed, that check
      // goes to a closed port on this machine and never to the network.
      KORVANE_TEST_UPDATE_FEED: "http://127.0.0.1:9/latest.json",
      ...options.env,
    },
  });
  let pid = 0;
  const cleanUp = async () => {
    await stopPid(pid);
    await stop(driver.child);
    rmSync(runDir, { recursive: true, force: true });
  };

  try {
    const browser = await withTimeout(
      remote({
        hostname: "127.0.0.1",
        port,
        path: "/",
        logLevel: "error",
        connectionRetryCount: 20,
        connectionRetryTimeout: 30_000,
        capabilities: {
          "webkitgtk:browserOptions": { binary: join(here, "run-korvane.sh"), args: options.args ?? [] },
        } as WebdriverIO.Capabilities,
      }),
      45_000,
      "starting the WebDriver session",
    );
    if (!(await poll(() => existsSync(pidFile) && readFileSync(pidFile, "utf8").trim() !== "", 10_000))) {
      throw new Error("the program did not start");
    }
    pid = Number(readFileSync(pidFile, "utf8").trim());
    await browser.waitUntil(
      () =>
        browser.execute(
          () => document.readyState === "complete" && !!window.webkit?.messageHandlers?.korvane,
        ),
      { timeout: 20_000, timeoutMsg: "the page did not load" },
    );
    let windowId = "";
    await poll(() => {
      try {
        windowId = x11("xdotool", ["search", "--onlyvisible", "--pid", String(pid)]).split("\n")[0] ?? "";
      } catch {
        windowId = "";
      }
      return windowId !== "";
    }, 10_000);

    let ended = false;
    const inPage = <T>(fn: (...args: never[]) => unknown, ...args: unknown[]) =>
      runInPage<T>(browser, fn, args);
    return {
      browser,
      configDir,
      pid,
      windowId,
      inPage,
      invoke<T>(command: string, args: Record<string, unknown> = {}) {
        return inPage<T>(
          (cmd: string, callArgs: Record<string, unknown>) =>
            window.webkit!.messageHandlers!.korvane!.postMessage({ cmd, args: callArgs }),
          command,
          args,
        );
      },
      async exitStatus(timeoutMs = 15_000) {
        if (
          !(await poll(() => existsSync(exitFile) && readFileSync(exitFile, "utf8").trim() !== "", timeoutMs))
        ) {
          throw new Error("the program did not end");
        }
        return Number(readFileSync(exitFile, "utf8").trim());
      },
      output: () => driver.output(),
      async end() {
        if (ended) return;
        ended = true;
        await withTimeout(browser.deleteSession(), 10_000, "ending the session").catch(() => undefined);
        await cleanUp();
      },
    };
  } catch (error) {
    const log = driver.output();
    await cleanUp();
    throw new Error(
      `${error instanceof Error ? error.message : String(error)}\n--- driver output ---\n${log}`,
    );
  }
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
