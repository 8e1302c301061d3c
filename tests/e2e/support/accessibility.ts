// The program as a screen reader reads it: its accessibility tree over AT-SPI, read by
// atspi_tree.py (python3-pyatspi) on the accessibility bus of the test's D-Bus session, which
// the session starts on the program's first request (at-spi2-core's bus launcher).

import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import type { Korvane } from "./korvane";

const script = join(dirname(fileURLToPath(import.meta.url)), "atspi_tree.py");

/** One object of the tree: how deep it lies, its role and name, its text, whether it has the keyboard. */
export interface AccessibleNode {
  depth: number;
  role: string;
  name: string;
  text: string | null;
  focused: boolean;
}

/**
 * The program's whole accessibility tree, depth first. Debian's python3 has pyatspi; a pyenv one
 * does not. The reader finds the bus through the D-Bus session, not the display: a bus launcher
 * of an earlier session leaves its address on the X root window after it ends.
 */
export function accessibleTree(app: Korvane): AccessibleNode[] {
  const { DISPLAY: _display, ...environment } = process.env;
  const output = execFileSync("/usr/bin/python3", [script, String(app.pid)], {
    env: environment,
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
  });
  return JSON.parse(output) as AccessibleNode[];
}

/** The objects under the first one that `match` finds (none when nothing matches). */
export function subtree(nodes: AccessibleNode[], match: (node: AccessibleNode) => boolean): AccessibleNode[] {
  const at = nodes.findIndex(match);
  if (at === -1) return [];
  const end = nodes.findIndex((node, index) => index > at && node.depth <= nodes[at]!.depth);
  return nodes.slice(at + 1, end === -1 ? undefined : end);
}
