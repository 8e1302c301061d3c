// How long the window stops answering while a big document is opened and saved, in the real
// window on a private virtual display: for each size, a fresh program opens the file through
// the open dialog (answered at once through the automation seam), takes one typed key and
// saves it with Ctrl+S. Printed per step:
// - the time from the key press until the window title says the step is done (the file's name
//   after the open, the name without "* " after the save);
// - the main loop's stalls during the step (KORVANE_MAIN_LOOP_GAPS writes every stretch of
//   30 ms or more in which it did not turn): the longest, how many lasted over 100 ms, and
//   their sum;
// - the program's peak resident memory at the end (VmHWM of the window's process).
// Prints figures; never fails on a timing. Usage (after make build):
//   node bench/main-loop-gaps.mjs [sizes in MiB, comma-separated: 50,100,256] [rounds: 1]
//     [iconv's name of the file's encoding: UTF-8; CP932 writes Japanese lines as Shift_JIS]
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { makeDocument } from "./documents.mjs";
import { fmt, inVirtualDisplay, invokeInPage, until, withKorvane } from "./realWindow.mjs";

const sizes = (process.argv[2] ?? "50,100,256").split(",").map(Number);
const rounds = Number(process.argv[3] ?? 1);
const encoding = process.argv[4] ?? "UTF-8";
/** Stalls longer than this are the ones a user feels: the window misses several frames. */
const feltStallMs = 100;
/** The longest an open or a save of the largest document may take before the bench gives up. */
const stepTimeoutMs = 300_000;

await inVirtualDisplay(import.meta.url, main);

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "korvane-gaps-"));
  try {
    console.log(
      `korvane main-loop stalls while opening and saving ${encoding} files (${rounds} round(s), ${process.env.DISPLAY})`,
    );
    for (let round = 0; round < rounds; round++) {
      for (const mebibytes of sizes) {
        const file = makeDocument(work, `doc-${mebibytes}mib.txt`, mebibytes * 1024 * 1024, encoding);
        const gaps = path.join(work, `gaps-${round}-${mebibytes}`);
        process.env.KORVANE_MAIN_LOOP_GAPS = gaps;
        let row;
        try {
          await withKorvane(work, async (app) => {
            row = await openAndSave(app, file, gaps);
          });
        } catch (error) {
          // A web process still writing its caches while its folder is removed fails the removal;
          // the figures are in by then, and the work folder goes at the end.
          if (!row) throw error;
        } finally {
          delete process.env.KORVANE_MAIN_LOOP_GAPS;
          rmSync(file, { force: true });
        }
        printRow(mebibytes, row);
      }
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** One size's figures, a line per step and one for the memory. */
function printRow(mebibytes, row) {
  const size = `${String(mebibytes).padStart(4)} MiB`;
  for (const step of ["open", "save"]) {
    const figures = row[step];
    console.log(
      `  ${size} ${step}  ${fmt(figures.ms / 1000)} s;` +
        ` stalls: longest ${fmt(figures.longest)} ms, ${figures.felt} over ${feltStallMs} ms, ${fmt(figures.total)} ms in all`,
    );
  }
  console.log(`  ${size} peak  ${row.peakMiB} MiB resident (window process)`);
}

/** Opens `file`, types one key and saves; answers each step's time and stalls, and the peak memory. */
async function openAndSave(app, file, gaps) {
  const name = path.basename(file);
  const title = () => execFileSync("xdotool", ["getwindowname", app.windowId], { encoding: "utf8" }).trim();

  await invokeInPage(app.browser, "shell:automation.queue_dialog_answer", { kind: "open", value: file });
  const open = await timedStep(gaps, title, `${name} — korvane`, () => key("ctrl+o"));
  // The new view has the keyboard once it is shown; one key makes the document dirty.
  await until(
    () => app.browser.execute(() => !!document.activeElement?.closest(".editor-area")),
    stepTimeoutMs,
    "the opened document never took the keyboard",
  );
  key("End");
  key("x");
  await until(
    () => title() === `* ${name} — korvane`,
    stepTimeoutMs,
    "the typed key never reached the title",
  );
  const save = await timedStep(gaps, title, `${name} — korvane`, () => key("ctrl+s"));
  return { open, save, peakMiB: peakResidentMiB(app.pid) };
}

/** Runs `start`, waits until the title reads `done`, and answers the time and the stalls meanwhile. */
async function timedStep(gaps, title, done, start) {
  // Only the stalls of this step count.
  writeFileSync(gaps, "");
  const begun = performance.now();
  start();
  await until(() => title() === done, stepTimeoutMs, `the title never read ${done}`);
  const ms = performance.now() - begun;
  const stalls = existsSync(gaps) ? readFileSync(gaps, "utf8").split("\n").filter(Boolean).map(Number) : [];
  return {
    ms,
    longest: Math.max(0, ...stalls),
    felt: stalls.filter((stall) => stall > feltStallMs).length,
    total: stalls.reduce((sum, stall) => sum + stall, 0),
  };
}

function key(keys) {
  execFileSync("xdotool", ["key", "--clearmodifiers", keys]);
}

/** The peak resident memory of process `pid` in MiB, from /proc. */
function peakResidentMiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8")
    .split("\n")
    .find((entry) => entry.startsWith("VmHWM:"));
  return Math.round(Number(line?.match(/\d+/)?.[0] ?? 0) / 1024);
}
