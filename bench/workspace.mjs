// The workspace in the real window, on a private virtual display with a window manager:
// - key → screen while typing in a 10 MB document: from each key's keydown in the page (real X
//   key events from xdotool) to the end of the frame that shows it, median and 90th percentile;
// - choose a file in the open dialog → a typed key answered, for a 10 MB and a 50 MB file: from
//   Ctrl+O (the dialog answers at once through the automation seam) until a cursor key pressed
//   into the new editor view shows in the status bar.
// Prints figures; never fails on a timing. Usage (after make build):
//   node bench/workspace.mjs [rounds] [keystrokes]
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const rounds = Number(process.argv[2] ?? 3);
const keystrokes = Number(process.argv[3] ?? 60);

if (!process.env.KORVANE_BENCH_INNER) {
  // Re-run inside a virtual display and a private session bus, so nothing outlives the run.
  const inner = spawn(
    "xvfb-run",
    [
      "--auto-servernum",
      "--server-args=-screen 0 1600x1000x24",
      "dbus-run-session",
      "--",
      process.execPath,
      fileURLToPath(import.meta.url),
      ...process.argv.slice(2),
    ],
    { stdio: ["ignore", "inherit", "pipe"], env: { ...process.env, KORVANE_BENCH_INNER: "1" } },
  );
  inner.stderr.on("data", (chunk) => {
    const text = chunk.toString().split("\n").filter((line) => line && !/dbus-daemon|SpiRegistry/.test(line));
    if (text.length) process.stderr.write(`${text.join("\n")}\n`);
  });
  inner.on("exit", (code) => process.exit(code ?? 1));
} else {
  await main();
}

async function main() {
  const { remote } = await import(path.join(root, "tests/e2e/node_modules/webdriverio/build/node.js"));
  const work = mkdtempSync(path.join(tmpdir(), "korvane-bench-"));
  const helpers = [spawn("openbox", ["--sm-disable"], { stdio: "ignore" })];
  const x = (command, args) => execFileSync(command, args, { encoding: "utf8" }).trim();
  try {
    await until(() => succeeds("wmctrl", ["-m"]), 10_000, "the window manager did not start");
    const files = { "10 MB": makeDocument(work, 10), "50 MB": makeDocument(work, 50) };

    const typing = [];
    const opening = { "10 MB": [], "50 MB": [] };
    for (let round = 0; round < rounds; round++) {
      for (const [label, file] of Object.entries(files)) {
        opening[label].push(await withKorvane(remote, work, async (app) => openUntilTyping(app, x, file)));
      }
      typing.push(
        ...(await withKorvane(remote, work, async (app) => {
          await openUntilTyping(app, x, files["10 MB"]);
          return typeLatencies(app, x, keystrokes);
        })),
      );
    }

    console.log(`korvane workspace in the real window (${rounds} rounds, ${process.env.DISPLAY})`);
    console.log(
      `  key → screen, 10 MB document   median ${fmt(percentile(typing, 0.5))} ms, p90 ${fmt(percentile(typing, 0.9))} ms (${typing.length} keys)`,
    );
    for (const [label, samples] of Object.entries(opening)) {
      console.log(
        `  open ${label.padEnd(6)} → key answered  median ${fmt(percentile(samples, 0.5))} ms (${samples.map(fmt).join(", ")})`,
      );
    }
  } finally {
    for (const helper of helpers) helper.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

/** A document of `megabytes` MB of code-like lines. */
function makeDocument(folder, megabytes) {
  const line = "\tconst value = compute(alpha, beta) + offset; // a comment here\n";
  const file = path.join(folder, `doc-${megabytes}mb.txt`);
  writeFileSync(file, line.repeat(Math.ceil((megabytes * 1024 * 1024) / line.length)));
  return file;
}

/** Starts korvane under WebKitWebDriver, runs `work` with the session, and ends everything. */
async function withKorvane(remote, folder, work) {
  const run = mkdtempSync(path.join(folder, "run-"));
  const pidFile = path.join(run, "pid");
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: "ignore",
    env: {
      ...process.env,
      KORVANE_AUTOMATION: "1",
      KORVANE_BINARY: process.env.KORVANE_BINARY ?? path.join(root, "build/korvane"),
      KORVANE_PID_FILE: pidFile,
      KORVANE_EXIT_FILE: path.join(run, "exit"),
      XDG_CONFIG_HOME: path.join(run, "config"),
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
    await until(() => existsSync(pidFile) && readFileSync(pidFile, "utf8").trim() !== "", 10_000, "no program");
    const pid = readFileSync(pidFile, "utf8").trim();
    await until(
      () => browser.execute(() => !!document.activeElement?.closest(".editor-area")),
      20_000,
      "the editor did not start",
    );
    let windowId = "";
    await until(() => {
      windowId = execFileSync("sh", ["-c", `xdotool search --onlyvisible --pid ${pid} || true`], {
        encoding: "utf8",
      }).split("\n")[0];
      return windowId !== "";
    }, 10_000, "no window");
    execFileSync("xdotool", ["windowactivate", "--sync", windowId]);
    return await work({ browser, windowId });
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
    }
  }
}

/**
 * Ctrl+O with the open dialog's answer queued, then a stream of Right keys: answers the time
 * from Ctrl+O's keydown until the first Right handled by the new view has been drawn.
 */
async function openUntilTyping(app, x, file) {
  const { browser } = app;
  await invokeInPage(browser, "shell:automation.queue_dialog_answer", { kind: "open", value: file });
  await browser.execute(() => {
    const bench = (window.korvaneBench = { start: 0, answered: 0 });
    window.addEventListener(
      "keydown",
      (event) => {
        if (event.key === "o" && event.ctrlKey && !bench.start) bench.start = event.timeStamp;
      },
      true,
    );
    const status = document.querySelector(".statusbar");
    const watch = new MutationObserver(() => {
      if (bench.answered || !status.textContent.includes("Col 2")) return;
      watch.disconnect();
      requestAnimationFrame(() => setTimeout(() => (bench.answered = performance.now())));
    });
    watch.observe(status, { subtree: true, characterData: true, childList: true });
  });
  x("xdotool", ["key", "--clearmodifiers", "ctrl+o"]);
  const keys = spawn("xdotool", ["key", "--delay", "15", ...Array(400).fill("Right")], { stdio: "ignore" });
  try {
    await until(() => browser.execute(() => window.korvaneBench.answered > 0), 60_000, "the file never took keys");
  } finally {
    keys.kill();
  }
  return browser.execute(() => window.korvaneBench.answered - window.korvaneBench.start);
}

/** Types `count` keys at a steady pace and answers each one's keydown → drawn time. */
async function typeLatencies(app, x, count) {
  const { browser } = app;
  await browser.execute(() => {
    const samples = (window.korvaneBenchSamples = []);
    window.addEventListener(
      "keydown",
      (event) => {
        // Cursor keys still in flight from the opening are not samples.
        if (event.key !== "x") return;
        const start = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => samples.push(performance.now() - start)));
      },
      true,
    );
  });
  x("xdotool", ["key", "--delay", "60", ...Array(count).fill("x")]);
  await until(() => browser.execute((n) => window.korvaneBenchSamples.length >= n, count), 30_000, "keys lost");
  return browser.execute(() => window.korvaneBenchSamples);
}

/** Calls the bridge from the page's own script world (WebDriver's scripts run in another). */
async function invokeInPage(browser, cmd, args) {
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

async function until(condition, timeoutMs, failure) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error(failure);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function succeeds(command, args) {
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

function percentile(samples, fraction) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

function fmt(ms) {
  return ms.toFixed(1);
}
