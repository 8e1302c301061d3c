// The processes a started program leaves: its memory over its whole tree, and ending the stragglers.
import { closeSync, openSync, readdirSync, readFileSync, readSync } from "node:fs";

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
 * The footprint of the tree under `pid` (itself included) in MB: its distinct resident pages,
 * each counted once however many of its processes map it and whoever else maps it too, so
 * unlike PSS it does not fall when other programs share the libraries. Read from each process's
 * page map, which shows page frame numbers only to a privileged reader: null for anyone else.
 */
export function processTreeFootprintMb(pid) {
  const children = childrenByParent();
  const frames = new Set();
  const pending = [pid];
  while (pending.length) {
    const current = pending.pop();
    if (!addResidentFrames(current, frames)) return null;
    pending.push(...(children.get(current) ?? []));
  }
  return (frames.size * pageBytes) / (1024 * 1024);
}

const pageBytes = 4096;
/** A page map entry: bit 63 says the page is resident, bits 0–54 hold its frame number. */
const residentBit = 1n << 63n;
const frameMask = (1n << 55n) - 1n;

/**
 * Adds the frame number of every resident page of `pid` to `frames`, reading the page map only
 * over mappings that hold resident pages; false when the frame numbers are hidden from this reader.
 */
function addResidentFrames(pid, frames) {
  let map;
  try {
    map = openSync(`/proc/${pid}/pagemap`, "r");
  } catch {
    return true;
  }
  try {
    const chunkPages = 65536;
    const buffer = Buffer.alloc(chunkPages * 8);
    for (const { start, end } of residentMappings(pid)) {
      for (let page = start; page < end; page += chunkPages) {
        const pages = Math.min(chunkPages, end - page);
        const read = readSync(map, buffer, 0, pages * 8, page * 8);
        for (let offset = 0; offset + 8 <= read; offset += 8) {
          const entry = buffer.readBigUInt64LE(offset);
          if (!(entry & residentBit)) continue;
          const frame = entry & frameMask;
          if (frame === 0n) return false;
          frames.add(frame);
        }
      }
    }
    return true;
  } finally {
    closeSync(map);
  }
}

/** The page ranges of `pid`'s mappings that hold resident pages, from its smaps. */
function residentMappings(pid) {
  const mappings = [];
  let current = null;
  for (const line of readText(`/proc/${pid}/smaps`).split("\n")) {
    const range = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
    if (range) {
      current = { start: parseInt(range[1], 16) / pageBytes, end: parseInt(range[2], 16) / pageBytes };
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss && current && Number(rss[1]) > 0) mappings.push(current);
  }
  return mappings;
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
