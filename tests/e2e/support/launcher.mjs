// Starts the real korvane executable under WebKitWebDriver with a configuration folder of its
// own. The end-to-end tests and the benchmarks both start the program through here, so both run
// it the same way: the same environment, the same update feed kept off the network, the same
// clean-up of every process. Plain JavaScript with type comments, so node runs it as it is.

import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

import { freePort, poll, start, stop, stopPid } from "./processes.mjs";

const here = dirname(fileURLToPath(import.meta.url));

/** The executable that is driven: build/korvane unless KORVANE_BINARY names another. */
export const korvaneBinary = resolve(process.env.KORVANE_BINARY ?? join(here, "../../../build/korvane"));

/**
 * @typedef {object} LaunchOptions
 * @property {string} display The X display to show the window on (":N").
 * @property {string} [configDir] Configuration folder (XDG_CONFIG_HOME); a new temporary one when absent.
 * @property {string} [parentDir] Where the run's temporary folder is made; the system's when absent.
 * @property {Record<string, string>} [env] Extra environment for the program.
 * @property {string[]} [unsetEnv] Variables taken out of the program's environment (after `env`).
 * @property {string[]} [args] Command-line arguments given to the program.
 * @property {string} [binary] Another executable to run (a copy of build/korvane, say).
 * @property {string} [cwd] The folder the program starts in; the caller's own when absent.
 */

/**
 * One running korvane and its WebDriver session.
 * @typedef {object} Launched
 * @property {WebdriverIO.Browser} browser
 * @property {string} configDir XDG_CONFIG_HOME of this run; the program's folder is its com.korvane.app.
 * @property {number} pid The program's process id.
 * @property {string} windowId The main window's X window id (decimal), for xdotool and wmctrl.
 * @property {(timeoutMs?: number) => Promise<number>} exitStatus Waits for the program to end by itself and answers its exit status.
 * @property {() => string} output What the driver and the program printed (the page's console included).
 * @property {() => Promise<void>} end Ends the session and every process this launch started.
 */

/**
 * @template T
 * @param {Promise<T>} promise
 * @param {number} ms
 * @param {string} what
 * @returns {Promise<T>}
 */
async function withTimeout(promise, ms, what) {
  /** @type {NodeJS.Timeout | undefined} */
  let timer;
  /** @type {Promise<never>} */
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The main window of the process `pid`, once it is shown.
 * @param {string} display
 * @param {number} pid
 */
async function mainWindowOf(display, pid) {
  let windowId = "";
  await poll(() => {
    try {
      windowId =
        execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], {
          env: { ...process.env, DISPLAY: display },
          encoding: "utf8",
        }).split("\n")[0] ?? "";
    } catch {
      windowId = "";
    }
    return windowId !== "";
  }, 10_000);
  return windowId;
}

/**
 * Starts korvane for WebDriver and waits until its page is loaded and its window shown; every
 * process it starts is ended by `end()`.
 * @param {LaunchOptions} options
 * @returns {Promise<Launched>}
 */
export async function launchKorvane(options) {
  const runDir = mkdtempSync(join(options.parentDir ?? tmpdir(), "korvane-run-"));
  const configDir = options.configDir ?? join(runDir, "config");
  const pidFile = join(runDir, "pid");
  const exitFile = join(runDir, "exit-status");
  const port = await freePort();
  /** @type {NodeJS.ProcessEnv} */
  const env = {
    ...process.env,
    DISPLAY: options.display,
    KORVANE_AUTOMATION: "1",
    KORVANE_BINARY: options.binary ?? korvaneBinary,
    KORVANE_PID_FILE: pidFile,
    KORVANE_EXIT_FILE: exitFile,
    XDG_CONFIG_HOME: configDir,
    // Drafts of unsaved changes go to the run's own state folder, so that no run restores
    // another's; a test that restarts the program passes the same one in `env`.
    XDG_STATE_HOME: join(runDir, "state"),
    // GTK's button mnemonics and the system's error texts follow the locale.
    LANG: "C.UTF-8",
    LC_ALL: "C.UTF-8",
    LANGUAGE: "",
    // The page checks for updates 3 s after start: unless a run serves a feed, that check
    // goes to a closed port on this machine and never to the network.
    KORVANE_TEST_UPDATE_FEED: "http://127.0.0.1:9/latest.json",
    ...options.env,
  };
  for (const name of options.unsetEnv ?? []) delete env[name];
  const driver = start("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { cwd: options.cwd, env });
  let pid = 0;
  const cleanUp = async () => {
    await stopPid(pid);
    await stop(driver.child);
    // Processes of the run's session (the web process's caches, the accessibility bus) may
    // still add entries here after the program has gone: the removal tries again, and a folder
    // still in use at the end is left in the temporary folder rather than failing the test.
    try {
      rmSync(runDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
    } catch (error) {
      if (/** @type {NodeJS.ErrnoException} */ (error).code !== "ENOTEMPTY") throw error;
    }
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
        capabilities: /** @type {WebdriverIO.Capabilities} */ ({
          "webkitgtk:browserOptions": { binary: join(here, "run-korvane.sh"), args: options.args ?? [] },
        }),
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
    const windowId = await mainWindowOf(options.display, pid);

    let ended = false;
    return {
      browser,
      configDir,
      pid,
      windowId,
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
