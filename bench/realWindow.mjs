// What the benchmarks in the real window share: a private virtual display with a window manager,
// korvane started under WebKitWebDriver by the end-to-end tests' launcher, calls into the
// page's own script world, and the small sums the figures are printed with.
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchKorvane } from "../tests/e2e/support/launcher.mjs";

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

/**
 * Starts korvane under WebKitWebDriver with the end-to-end tests' launcher, with a configuration
 * folder below `folder`, waits until the editor has the keyboard and its window is active, runs
 * `work({ browser, windowId, pid, configDir })`, and ends everything.
 */
export async function withKorvane(folder, work) {
  const app = await launchKorvane({ display: process.env.DISPLAY, parentDir: folder });
  try {
    await until(
      () => app.browser.execute(() => !!document.activeElement?.closest(".editor-area")),
      20_000,
      "the editor did not start",
    );
    if (!app.windowId) throw new Error("no window");
    execFileSync("xdotool", ["windowactivate", "--sync", app.windowId]);
    return await work(app);
  } finally {
    await app.end();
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

/** The sample at `fraction` of the sorted samples (0.5: the median). */
export function percentile(samples, fraction) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

/** Milliseconds to one decimal place. */
export function fmt(ms) {
  return ms.toFixed(1);
}
