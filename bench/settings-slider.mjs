// A settings slider dragged in the real window, which saves the whole settings file at every
// step (no delay, no merging): 80 steps of the UI opacity slider, one key press every 16 ms as a
// hand's drag on a 60 Hz screen, each step applying the theme to the whole window.
// Prints, per round and as medians:
// - the frame rate while the slider moves, and the longest gap between two frames;
// - CPU time of the program's main thread and of its command thread over the 80 steps;
// - what one save_settings costs each of them, from 80 saves sent alone (nothing else changes),
//   and how long the command thread takes to write them all (each save is synced to the disk);
// - the same drag on a slider that repaints the window alike but saves nothing, for comparison;
// - whether the settings file ends with the last value and was whole at every one of the reads
//   made while it was being replaced.
// Never fails on a timing. Usage (after make build): node bench/settings-slider.mjs [rounds]
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { fmt, inVirtualDisplay, percentile, until, withKorvane } from "./realWindow.mjs";

const rounds = Number(process.argv[2] ?? 3);
const steps = 80;
const slider = ".settings-panel input[type=range][min='20'][max='100']";

await inVirtualDisplay(import.meta.url, main);

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "korvane-bench-slider-"));
  try {
    const results = [];
    for (let round = 0; round < rounds; round++) {
      results.push(await withKorvane(work, (app) => measure(app)));
    }
    const median = (pick) => percentile(results.map(pick), 0.5);
    console.log(
      `korvane settings slider in the real window (${rounds} rounds, ${steps} steps, ${process.env.DISPLAY})`,
    );
    for (const [index, r] of results.entries()) {
      console.log(
        `  round ${index + 1}: ${r.fps.toFixed(1)} frames/s, longest frame gap ${fmt(r.longestGap)} ms, ` +
          `main thread ${fmt(r.dragMain)} ms, command thread ${fmt(r.dragWorker)} ms over the drag; ` +
          `one save: main ${fmt(r.saveMain)} ms, command thread ${fmt(r.saveWorker)} ms, ` +
          `80 sent at once all answered after ${fmt(r.allAnswered)} ms`,
      );
      console.log(
        `           without saves (theme editor's opacity slider): ${r.controlFps.toFixed(1)} frames/s, ` +
          `longest frame gap ${fmt(r.controlGap)} ms, main thread ${fmt(r.controlMain)} ms`,
      );
      console.log(
        `           file: ${r.reads} reads while saving, ${r.torn} not whole; last value ${r.lastStored} (slider ${r.lastShown})`,
      );
    }
    console.log(
      `  median: ${median((r) => r.fps).toFixed(1)} frames/s (without saves ${median((r) => r.controlFps).toFixed(1)}), ` +
        `longest gap ${fmt(median((r) => r.longestGap))} ms (without saves ${fmt(median((r) => r.controlGap))}); ` +
        `per save on the main thread ${fmt(median((r) => r.saveMain))} ms, on the command thread ${fmt(median((r) => r.saveWorker))} ms`,
    );
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** CPU time (ms) of each of the program's threads so far, by thread id, with its name. */
function threadTimes(pid) {
  const times = new Map();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      // The first field of schedstat: nanoseconds spent running.
      const ns = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]);
      const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
      times.set(tid, { name, ms: ns / 1e6 });
    } catch {
      // The thread ended meanwhile.
    }
  }
  return times;
}

/**
 * Time each thread ran between two readings: the main thread (its id is the process's), and the
 * busiest other thread of the program's own name, which is the command thread (GLib's and
 * WebKit's threads carry names of their own).
 */
function spent(pid, before, after) {
  let main = 0;
  let worker = 0;
  for (const [tid, { name, ms }] of after) {
    const delta = ms - (before.get(tid)?.ms ?? 0);
    if (tid === String(pid)) main = delta;
    else if (name === "korvane") worker = Math.max(worker, delta);
  }
  return { main, worker };
}

/** Reads the settings file until the answered function is called; counts reads and texts that do not parse. */
function watchFile(file) {
  let reads = 0;
  let torn = 0;
  let running = true;
  const loop = async () => {
    while (running) {
      if (existsSync(file)) {
        reads++;
        try {
          JSON.parse(readFileSync(file, "utf8"));
        } catch {
          torn++;
        }
      }
      // A read every 2 ms or so: often enough to meet a save half done, without taking a core.
      await new Promise((resolve) => setTimeout(resolve, 2));
    }
  };
  const done = loop();
  return async () => {
    running = false;
    await done;
    return { reads, torn };
  };
}

/**
 * Presses Left and Right on the slider that `selector` finds, 80 steps from 100 down to 20 and
 * back, five sweeps, one key every 16 ms; answers the frames the page drew meanwhile and the CPU
 * time of the program's threads. `settled` says when the program has done with the last step.
 */
async function drag({ browser, windowId, pid }, selector, settled) {
  await browser.execute((css) => document.querySelector(css).focus(), selector);
  execFileSync("xdotool", ["windowactivate", "--sync", windowId]);
  await browser.execute((css) => {
    const bench = (window.korvaneSlider = { frames: [], inputs: 0, running: true });
    const frame = (time) => {
      bench.frames.push(time);
      if (bench.running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    document.querySelector(css).addEventListener("input", () => bench.inputs++);
  }, selector);
  const keys = [];
  for (let sweep = 0; sweep < 5; sweep++) keys.push(...Array(16).fill(sweep % 2 === 0 ? "Left" : "Right"));
  const before = threadTimes(pid);
  // Sent from another process, so that this one goes on reading the settings file meanwhile.
  const typing = spawn("xdotool", ["key", "--delay", "16", ...keys], { stdio: "ignore" });
  await new Promise((resolve) => typing.once("exit", resolve));
  await until(() => browser.execute(() => window.korvaneSlider.inputs >= 80), 20_000, "steps lost");
  await until(settled, 10_000, "the last step was never done with");
  const cpu = spent(pid, before, threadTimes(pid));
  const frames = await browser.execute(() => {
    window.korvaneSlider.running = false;
    return window.korvaneSlider.frames;
  });
  const gaps = frames.slice(1).map((time, i) => time - frames[i]);
  return {
    fps: ((frames.length - 1) * 1000) / (frames.at(-1) - frames[0]),
    longestGap: Math.max(...gaps),
    main: cpu.main,
    worker: cpu.worker,
  };
}

async function measure(app) {
  const { browser, configDir, pid } = app;
  const file = path.join(configDir, "com.korvane.app", "settings.json");
  const stored = () => (existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : {});
  await (await browser.$('.toolbar button[aria-label="Settings"]')).click();
  await until(
    () => browser.execute((css) => !!document.querySelector(css), slider),
    5000,
    "no settings panel",
  );

  const stopWatching = watchFile(file);
  const saving = await drag(app, slider, () => stored().uiOpacity === 20);
  const { reads, torn } = await stopWatching();
  const lastStored = stored().uiOpacity;
  const lastShown = await browser.execute(
    () => document.querySelector(".settings-panel .row:has(input[max='100']) .value")?.textContent,
  );

  // One save on its own: 80 saves of the complete record sent at once, as the page sends them.
  const record = stored();
  const quiet = threadTimes(pid);
  const answers = await browser.executeAsync(
    (settings, count, done) => {
      const id = `bench-${Math.random().toString(36).slice(2)}`;
      document.addEventListener(id, (event) => done(JSON.parse(event.detail)), { once: true });
      const script = document.createElement("script");
      script.textContent = `(async () => {
      const handler = window.webkit.messageHandlers.korvane;
      const start = performance.now();
      const calls = [];
      for (let i = 0; i < ${count}; i++) {
        const settings = { ...${JSON.stringify(settings)}, uiOpacity: 20 + (i % 17) * 5 };
        calls.push(handler.postMessage({ cmd: "save_settings", args: { settings } }).then(() => performance.now() - start));
      }
      document.dispatchEvent(new CustomEvent(${JSON.stringify(id)}, { detail: JSON.stringify(await Promise.all(calls)) }));
    })();`;
      document.head.append(script);
      script.remove();
    },
    record,
    steps,
  );
  const alone = spent(pid, quiet, threadTimes(pid));

  // The same drag on a slider that repaints the window alike but saves nothing: the theme
  // editor's background opacity (Frost), which changes the theme's alpha instead.
  await (await browser.$("button*=Customize theme")).click();
  await until(
    () => browser.execute(() => !!document.querySelector(".theme-editor")),
    5000,
    "no theme editor",
  );
  await browser.execute(() =>
    [...document.querySelectorAll(".theme-editor button")].find((b) => b.textContent === "Frost").click(),
  );
  await until(
    () => browser.execute(() => !!document.querySelector("#bg-opacity")),
    5000,
    "no opacity slider",
  );
  await browser.execute(() => {
    const input = document.querySelector("#bg-opacity");
    input.focus();
  });
  execFileSync("xdotool", ["key", "End"]);
  await until(
    () => browser.execute(() => document.querySelector("#bg-opacity").value === "100"),
    5000,
    "not at 100",
  );
  // The file is read during this drag too, so that both drags share the machine alike.
  const stopReading = watchFile(file);
  const control = await drag(app, "#bg-opacity", () =>
    browser.execute(() => document.querySelector("#bg-opacity").value === "20"),
  );
  await stopReading();

  return {
    fps: saving.fps,
    longestGap: saving.longestGap,
    dragMain: saving.main,
    dragWorker: saving.worker,
    controlFps: control.fps,
    controlGap: control.longestGap,
    controlMain: control.main,
    saveMain: alone.main / steps,
    saveWorker: alone.worker / steps,
    allAnswered: Math.max(...answers),
    reads,
    torn,
    lastStored,
    lastShown,
  };
}
