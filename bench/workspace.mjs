// The workspace in the real window, on a private virtual display with a window manager:
// - key → screen while typing in a 10 MB document: from each key's keydown in the page (real X
//   key events from xdotool) to the end of the frame that shows it, median and 90th percentile;
// - choose a file in the open dialog → a typed key answered, for a 10 MB and a 50 MB file: from
//   Ctrl+O (the dialog answers at once through the automation seam) until a cursor key pressed
//   into the new editor view shows in the status bar;
// - the longest stretch in which the window's main loop did not turn during each of those opens
//   (KORVANE_MAIN_LOOP_GAPS), the time the window could not answer.
// Prints figures; never fails on a timing. Usage (after make build):
//   node bench/workspace.mjs [rounds] [keystrokes]
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { fmt, inVirtualDisplay, invokeInPage, percentile, until, withKorvane } from "./realWindow.mjs";

const rounds = Number(process.argv[2] ?? 3);
const keystrokes = Number(process.argv[3] ?? 60);

await inVirtualDisplay(import.meta.url, main);

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "korvane-bench-"));
  const x = (command, args) => execFileSync(command, args, { encoding: "utf8" }).trim();
  try {
    const files = { "10 MB": makeDocument(work, 10), "50 MB": makeDocument(work, 50) };

    const typing = [];
    const opening = { "10 MB": [], "50 MB": [] };
    const blocked = { "10 MB": [], "50 MB": [] };
    for (let round = 0; round < rounds; round++) {
      for (const [label, file] of Object.entries(files)) {
        const gaps = path.join(work, `gaps-${round}-${label.replace(" ", "")}`);
        process.env.KORVANE_MAIN_LOOP_GAPS = gaps;
        opening[label].push(await withKorvane(work, async (app) => openUntilTyping(app, x, file, gaps)));
        blocked[label].push(
          Math.max(0, ...readFileSync(gaps, "utf8").split("\n").filter(Boolean).map(Number)),
        );
        delete process.env.KORVANE_MAIN_LOOP_GAPS;
      }
      typing.push(
        ...(await withKorvane(work, async (app) => {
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
    for (const [label, samples] of Object.entries(blocked)) {
      console.log(
        `  open ${label.padEnd(6)} window blocked  longest ${fmt(Math.max(...samples))} ms (${samples.map(fmt).join(", ")})`,
      );
    }
  } finally {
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

/**
 * Ctrl+O with the open dialog's answer queued, then a stream of Right keys: answers the time
 * from Ctrl+O's keydown until the first Right handled by the new view has been drawn.
 */
async function openUntilTyping(app, x, file, gaps) {
  const { browser } = app;
  // Only the gaps of the open count, not those of the start.
  if (gaps && existsSync(gaps)) writeFileSync(gaps, "");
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
    await until(
      () => browser.execute(() => window.korvaneBench.answered > 0),
      60_000,
      "the file never took keys",
    );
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
  await until(
    () => browser.execute((n) => window.korvaneBenchSamples.length >= n, count),
    30_000,
    "keys lost",
  );
  return browser.execute(() => window.korvaneBenchSamples);
}
