// The processes a started program leaves: its memory over its whole tree, and ending the stragglers.
import { readdirSync, readFileSync } from "node:fs";

/** Proportional set size in MB summed over `pid` and all its descendants (smaps_rollup Pss). */
export function processTreePssMb(pid) {
  return processTreePss(pid).reduce((sum, share) => sum + share.mb, 0);
}

/** Each process of the tree under `pid` (itself included): its command name and its PSS in MB. */
export function processTreePss(pid) {
  const children = childrenByParent();
  const shares = [];
  const pending = [pid];
  while (pending.length) {
    const current = pending.pop();
    const rollup = readText(`/proc/${current}/smaps_rollup`);
    shares.push({
      command: readText(`/proc/${current}/comm`).trim(),
      mb: Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) / 1024,
    });
    pending.push(...(children.get(current) ?? []));
  }
  return shares;
}

/**
 * Ends every process whose environment holds KORVANE_BENCH_MARK=`marker`: helpers a program
 * started outside its own tree (D-Bus activated or detached) that would outlive its run.
 */
export function stopMarkedProcesses(marker) {
  const needle = `KORVANE_BENCH_MARK=${marker}\0`;
  for (const pid of processIds()) {
    if (pid === process.pid || !readText(`/proc/${pid}/environ`).includes(needle)) continue;
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Ended meanwhile.
    }
  }
}

function childrenByParent() {
  const children = new Map();
  for (const pid of processIds()) {
    const stat = readText(`/proc/${pid}/stat`);
    // The command name may hold blanks; the parent is the second field after its closing ')'.
    const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  return children;
}

function processIds() {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map(Number);
}

function readText(file) {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return "";
  }
}
