// How long the window stops answering when a big text is pasted, in the real window on a private
// virtual display: for each size, a fresh program gets a paste of that many MiB of lines into its
// empty document (a paste event carrying the text, as the clipboard hands it), then saves it with
// Ctrl+S (the save dialog answered at once through the automation seam). Printed per size:
// - the page's longest stall from the paste until the save is done (the longest stretch in which
//   a zero-delay timer in the page did not run);
// - the main loop's stalls meanwhile (KORVANE_MAIN_LOOP_GAPS): the longest, how many over 100 ms;
// - the time from the paste until the file is written, and whether it holds the pasted text.
// Prints figures; never fails on a timing. Usage (after make build):
//   node bench/paste.mjs [sizes in MiB, comma-separated: 10,20] [rounds: 1]
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { fmt, inVirtualDisplay, invokeInPage, until, withKorvane } from "./realWindow.mjs";

const sizes = (process.argv[2] ?? "10,20").split(",").map(Number);
const rounds = Number(process.argv[3] ?? 1);
/** Stalls longer than this are the ones a user feels: the window misses several frames. */
const feltStallMs = 100;
const stepTimeoutMs = 300_000;
/** One line of the pasted text; the text is this line again and again. */
const line = "a pasted line of text, café 日本語, the quick brown fox jumps over the lazy dog\n";

await inVirtualDisplay(import.meta.url, main);

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "korvane-paste-"));
  try {
    console.log(
      `korvane stalls while a big text is pasted and saved (${rounds} round(s), ${process.env.DISPLAY})`,
    );
    for (let round = 0; round < rounds; round++) {
      for (const mebibytes of sizes) {
        const gaps = path.join(work, `gaps-${round}-${mebibytes}`);
        const file = path.join(work, `pasted-${round}-${mebibytes}.txt`);
        process.env.KORVANE_MAIN_LOOP_GAPS = gaps;
        let row;
        try {
          await withKorvane(work, async (app) => {
            row = await pasteAndSave(app, mebibytes, file, gaps);
          });
        } catch (error) {
          // The figures are in once the save is done; a failing clean-up after it does not matter.
          if (!row) throw error;
        } finally {
          delete process.env.KORVANE_MAIN_LOOP_GAPS;
        }
        console.log(
          `  ${String(mebibytes).padStart(4)} MiB paste  page: longest ${fmt(row.page)} ms;` +
            ` main loop: longest ${fmt(row.longest)} ms, ${row.felt} over ${feltStallMs} ms;` +
            ` pasted → saved ${fmt(row.ms / 1000)} s; file ${row.whole ? "holds the text" : "DIFFERS"}`,
        );
        rmSync(file, { force: true });
      }
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** Pastes `mebibytes` MiB into the empty document and saves it to `file`; answers the figures. */
async function pasteAndSave(app, mebibytes, file, gaps) {
  const title = () => execFileSync("xdotool", ["getwindowname", app.windowId], { encoding: "utf8" }).trim();
  const copies = Math.ceil((mebibytes * 1024 * 1024) / Buffer.byteLength(line));
  const bytes = copies * Buffer.byteLength(line);
  // The text is made, and the page's ticker started, before anything is measured.
  await app.browser.execute(
    (text, count) => {
      const bench = (window.pasteBench = { text: text.repeat(count), longest: 0, running: true });
      let last = performance.now();
      const tick = () => {
        const now = performance.now();
        bench.longest = Math.max(bench.longest, now - last);
        last = now;
        if (bench.running) setTimeout(tick, 0);
      };
      setTimeout(() => {
        last = performance.now();
        bench.longest = 0;
        tick();
      }, 50);
    },
    line,
    copies,
  );
  await new Promise((resolve) => setTimeout(resolve, 200));
  await invokeInPage(app.browser, "shell:automation.queue_dialog_answer", { kind: "save", value: file });
  writeFileSync(gaps, "");
  const begun = performance.now();
  await app.browser.execute(() => {
    const data = new DataTransfer();
    data.setData("text/plain", window.pasteBench.text);
    const paste = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
    document.querySelector(".editor-area .cm-content").dispatchEvent(paste);
  });
  await until(() => title() === "* Untitled — korvane", stepTimeoutMs, "the paste never reached the title");
  execFileSync("xdotool", ["key", "--clearmodifiers", "ctrl+s"]);
  const name = path.basename(file);
  await until(() => title() === `${name} — korvane`, stepTimeoutMs, "the save never ended");
  const ms = performance.now() - begun;
  const page = await app.browser.execute(() => {
    window.pasteBench.running = false;
    return window.pasteBench.longest;
  });
  const stalls = existsSync(gaps) ? readFileSync(gaps, "utf8").split("\n").filter(Boolean).map(Number) : [];
  const whole = statSync(file).size === bytes && readFileSync(file, "utf8") === line.repeat(copies);
  return {
    page,
    ms,
    longest: Math.max(0, ...stalls),
    felt: stalls.filter((stall) => stall > feltStallMs).length,
    whole,
  };
}
