// The side-by-side bench's table: per row and program the median and min–max, and korvane's ratio.
import { readFileSync } from "node:fs";
import { cpus } from "node:os";

import { percentile } from "./realWindow.mjs";

/** The 1, 5 and 15 minute load averages as /proc/loadavg gives them. */
export function machineLoad() {
  return readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
}

/** The machine's CPU model and core count. */
export function machineName() {
  return `${cpus()[0]?.model ?? "unknown CPU"}, ${cpus().length} cores`;
}

/**
 * A plain-text table: one line per row, one column per program ("median (min–max)", or "—" and
 * the reason below the table), then korvane / peer of the medians for each peer.
 */
export function formatTable(rows, programs, figures) {
  const [first, ...peers] = programs;
  const header = [
    "",
    ...programs.map((program) => program.name),
    ...peers.map((peer) => `${first.name} / ${peer.name}`),
  ];
  const reasons = [];
  const lines = rows.map((row) => {
    const cells = programs.map((program) => {
      const summary = summarise(row, figures.get(program.name));
      if (summary.median !== undefined)
        return `${round(summary.median)} (${round(summary.min)}–${round(summary.max)}) ${row.unit}`;
      reasons.push(`${row.label}, ${program.name}: ${summary.reason}`);
      return `— [${String.fromCharCode(96 + reasons.length)}]`;
    });
    const own = summarise(row, figures.get(first.name)).median;
    const ratios = peers.map((peer) => {
      const theirs = summarise(row, figures.get(peer.name)).median;
      return own !== undefined && theirs ? `${(own / theirs).toFixed(2)}×` : "—";
    });
    return [row.label, ...cells, ...ratios];
  });
  const widths = header.map((_, column) =>
    Math.max(...[header, ...lines].map((line) => line[column].length)),
  );
  const render = (line) =>
    `  ${line.map((cell, column) => cell.padEnd(widths[column])).join("  ")}`.trimEnd();
  const text = [render(header), ...lines.map(render)];
  reasons.forEach((reason, index) => text.push(`  [${String.fromCharCode(97 + index)}] — ${reason}`));
  return text.join("\n");
}

/** The median and range of a row's samples; pooled rows take their percentile over all samples. */
function summarise(row, figures) {
  const samples = figures.samples.get(row.key) ?? [];
  if (samples.length === 0) return { reason: figures.failures.get(row.key) ?? "not measured" };
  return {
    median: percentile(samples, row.pooled ?? 0.5),
    min: Math.min(...samples),
    max: Math.max(...samples),
  };
}

function round(value) {
  return value >= 100 ? value.toFixed(0) : value.toFixed(1);
}
