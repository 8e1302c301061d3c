// What the benchmarks in the real window share: a private virtual display with a window manager,
// korvane started under WebKitWebDriver on a configuration folder of its own, calls into the
// page's own script world, and the small sums the figures are printed with.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

/**
 * Runs `main` inside a virtual display and a private session bus with openbox started, so nothing
 * outlives the run: the script at `scriptUrl` runs itself again in there, with the same arguments.
 */
export async function inVirtualDisplay(scriptUrl, main) {
  if (process.env.KORVANE_BENCH_INNER) {
    const windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
    try {
      // A busy machine may take a while to start it.
      await until(() => succeeds("wmctrl", ["-m"]), 30_000, "the window manager did not start");
      await main();
    } finally {
      windowManager.kill();
    }
    return;
  }
  const inner = spawn(
    "xvfb-run",
    [
      "--auto-servernum",
      "--server-args=-screen 0 1600x1000x24",
      "dbus-run-session",
      "--",
      process.execPath,
      fileURLToPath(scriptUrl),
      ...process.argv.slice(2),
    ],
    { stdio: ["ignore", "inherit", "pipe"], env: { ...process.env, KORVANE_BENCH_INNER: "1" } },
  );
  inner.stderr.on("data", (chunk) => {
    const text = chunk
      .toString()
      .split("\n")
      .filter((line) => line && !/dbus-daemon|SpiRegistry/.test(line));
    if (text.length) process.stderr.write(`${text.join("\n")}\n`);
  });
  inner.on("exit", (code) => process.exit(code ?? 1));
}

/** webdriverio, from the end-to-end tests' packages. */
export async function webdriverRemote() {
  const { remote } = await import(path.join(root, "tests/e2e/node_modules/webdriverio/build/node.js"));
  return remote;
}

/**
 * Starts korvane under WebKitWebDriver with a configuration folder below `folder`, waits until the
 * editor has the keyboard and its window is active, runs `work({ browser, windowId, pid,
 * configDir })`, and ends everything.
 */
export async function withKorvane(remote, folder, work) {
  const run = mkdtempSync(path.join(folder, "run-"));
  const pidFile = path.join(run, "pid");
  const configDir = path.join(run, "config");
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: "ignore",
    env: {
      ...process.env,
      KORVANE_AUTOMATION: "1",
      KORVANE_BINARY: process.env.KORVANE_BINARY ?? path.join(root, "build/korvane"),
      KORVANE_PID_FILE: pidFile,
      KORVANE_EXIT_FILE: path.join(run, "exit"),
      XDG_CONFIG_HOME: configDir,
      LANG: "C.UTF-8",
      LC_ALL: "C.UTF-8",
    },
  });
  let browser;
  try {
    browser = await remote({
      hostname: "127.0.0.1",
      port,
      path: "/",
      logLevel: "error",
      connectionRetryCount: 20,
      capabilities: {
        "webkitgtk:browserOptions": { binary: path.join(root, "tests/e2e/support/run-korvane.sh"), args: [] },
      },
    });
    await until(
      () => existsSync(pidFile) && readFileSync(pidFile, "utf8").trim() !== "",
      10_000,
      "no program",
    );
    const pid = readFileSync(pidFile, "utf8").trim();
    await until(
      () => browser.execute(() => !!document.activeElement?.closest(".editor-area")),
      20_000,
      "the editor did not start",
    );
    let windowId = "";
    await until(
      () => {
        windowId = execFileSync("sh", ["-c", `xdotool search --onlyvisible --pid ${pid} || true`], {
          encoding: "utf8",
        }).split("\n")[0];
        return windowId !== "";
      },
      10_000,
      "no window",
    );
    execFileSync("xdotool", ["windowactivate", "--sync", windowId]);
    return await work({ browser, windowId, pid: Number(pid), configDir });
  } finally {
    await browser?.deleteSession().catch(() => undefined);
    driver.kill();
    const pid = existsSync(pidFile) ? Number(readFileSync(pidFile, "utf8")) : 0;
    if (pid) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // Already gone with the session.
      }
      // Its folder is removed next: wait until it no longer writes there.
      await until(() => !existsSync(`/proc/${pid}`), 10_000, "the program did not end").catch(
        () => undefined,
      );
    }
  }
}

/** Calls the bridge from the page's own script world (WebDriver's scripts run in another). */
export async function invokeInPage(browser, cmd, args) {
  return browser.executeAsync(
    (command, callArgs, done) => {
      const id = `bench-${Math.random().toString(36).slice(2)}`;
      document.addEventListener(id, (event) => done(event.detail), { once: true });
      const script = document.createElement("script");
      script.textContent = `window.webkit.messageHandlers.korvane.postMessage(${JSON.stringify({ cmd: command, args: callArgs })})
        .then(() => document.dispatchEvent(new CustomEvent(${JSON.stringify(id)}, { detail: "ok" })),
              (e) => document.dispatchEvent(new CustomEvent(${JSON.stringify(id)}, { detail: String(e) })));`;
      document.head.append(script);
      script.remove();
    },
    cmd,
    args,
  );
}

/** Polls `condition` every 20 ms until it holds; throws `failure` after `timeoutMs`. */
export async function until(condition, timeoutMs, failure) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error(failure);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export function succeeds(command, args) {
  try {
    execFileSync(command, args, { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** The sample at `fraction` of the sorted samples (0.5: the median). */
export function percentile(samples, fraction) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

/** Milliseconds to one decimal place. */
export function fmt(ms) {
  return ms.toFixed(1);
}
