// Memory over repeated big documents in the real window: opens a 50 MB file through the open
// dialog (answered at once through the automation seam), then New, ten times over, and prints the
// proportional set size (PSS) of the program and its web processes after each round, settled,
// and whether each stays within 10 % of the level after the first round; then the PSS once the window
// was left alone for 10, 30 and 60 s.
// Prints figures; never fails on them. Usage (after make build):
//   node bench/memory-flat.mjs [rounds] [megabytes]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { processTreePss } from "./processTree.mjs";
import { inVirtualDisplay, invokeInPage, until, withKorvane } from "./realWindow.mjs";

const rounds = Number(process.argv[2] ?? 10);
const megabytes = Number(process.argv[3] ?? 50);
/** How long memory is left to settle before it is read: collectors run when the page is idle. */
const settleMs = 3000;

/** Short names of the processes in korvane's tree, by their command name. */
const processNames = { korvane: "program", WebKitWebProces: "web", WebKitNetworkPr: "network" };

await inVirtualDisplay(import.meta.url, main);

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "korvane-bench-"));
  const key = (keys) => execFileSync("xdotool", ["key", "--clearmodifiers", keys]);
  try {
    const line = "\tconst value = compute(alpha, beta) + offset; // a comment here\n";
    const file = path.join(work, "big.txt");
    writeFileSync(file, line.repeat(Math.ceil((megabytes * 1024 * 1024) / line.length)));

    await withKorvane(work, async ({ browser, pid }) => {
      const status = () => browser.execute(() => document.querySelector(".statusbar")?.textContent ?? "");
      console.log(
        `korvane memory over ${rounds} rounds of open ${megabytes} MB → New (${process.env.DISPLAY})`,
      );
      console.log(`  idle before the first open  PSS ${(await settledPss(pid)).text}`);
      let first = 0;
      for (let round = 1; round <= rounds; round++) {
        await invokeInPage(browser, "shell:automation.queue_dialog_answer", { kind: "open", value: file });
        key("ctrl+o");
        await until(async () => (await status()).startsWith("big.txt"), 60_000, "the file did not open");
        const opened = await settledPss(pid);
        key("ctrl+n");
        await until(
          async () => (await status()).startsWith("Untitled"),
          60_000,
          "New did not empty the editor",
        );
        const emptied = await settledPss(pid);
        if (round === 1) first = emptied.total;
        const within = Math.abs(emptied.total - first) <= first * 0.1;
        console.log(
          `  round ${String(round).padStart(2)}  PSS with the file ${opened.text}, after New ${emptied.text}` +
            `  (${within ? "within" : "beyond"} 10 % of round 1)`,
        );
      }
      // Whether the engine gives the memory back by itself once the window is left alone.
      for (const seconds of [10, 30, 60]) {
        await new Promise((resolve) => setTimeout(resolve, seconds * 1000 - settleMs));
        console.log(
          `  idle ${seconds} s after the last New (each wait on top of the last)  PSS ${(await settledPss(pid)).text}`,
        );
      }
    });
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/**
 * The PSS of `pid` and all its descendants in MB after the settling time: the total, and a text
 * with each process's share, "612 MB (program 180, web 410, network 22)".
 */
async function settledPss(pid) {
  await new Promise((resolve) => setTimeout(resolve, settleMs));
  const shares = processTreePss(pid).map(({ command, mb }) => ({
    name: processNames[command] ?? command,
    mb: Math.round(mb),
  }));
  const total = shares.reduce((sum, share) => sum + share.mb, 0);
  return { total, text: `${total} MB (${shares.map((share) => `${share.name} ${share.mb}`).join(", ")})` };
}
