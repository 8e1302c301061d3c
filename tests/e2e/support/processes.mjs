// Starting and ending the helper processes of a test or benchmark run, each by its own id.
// Plain JavaScript with type comments, so that the benchmarks run it with node as it is.

import { spawn } from "node:child_process";
import { createServer } from "node:net";

/**
 * A started process whose output is kept for failure reports.
 * @typedef {{ child: import("node:child_process").ChildProcess; output: () => string }} Started
 */

/**
 * Starts a program and keeps the tail of its output.
 * @param {string} command
 * @param {string[]} args
 * @param {import("node:child_process").SpawnOptions} [options]
 * @returns {Started}
 */
export function start(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"], ...options });
  let output = "";
  /** @param {Buffer} chunk */
  const keep = (chunk) => {
    output = (output + chunk.toString()).slice(-20_000);
  };
  child.stdout?.on("data", keep);
  child.stderr?.on("data", keep);
  return { child, output: () => output };
}

/**
 * Ends a process: SIGTERM, then SIGKILL if it is still there after a grace period.
 * @param {import("node:child_process").ChildProcess | undefined} child
 * @param {number} [graceMs]
 * @returns {Promise<void>}
 */
export async function stop(child, graceMs = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  /** @type {Promise<void>} */
  const exited = new Promise((resolve) => child.once("exit", () => resolve()));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), graceMs);
  await exited;
  clearTimeout(timer);
}

/**
 * Ends a process known only by its id (one the test did not spawn itself). It may end on its own
 * at any moment meanwhile: a signal that finds it gone has nothing left to do.
 * @param {number | undefined} pid
 * @param {number} [graceMs]
 * @returns {Promise<void>}
 */
export async function stopPid(pid, graceMs = 3000) {
  if (!pid || !signal(pid, "SIGTERM")) return;
  const ended = await poll(() => !alive(pid), graceMs);
  if (!ended) signal(pid, "SIGKILL");
}

/**
 * Sends `name` to `pid`; false when no such process exists (any more).
 * @param {number} pid
 * @param {NodeJS.Signals} name
 */
function signal(pid, name) {
  try {
    process.kill(pid, name);
    return true;
  } catch (error) {
    if (/** @type {NodeJS.ErrnoException} */ (error).code === "ESRCH") return false;
    throw error;
  }
}

/**
 * True while a process with this id exists.
 * @param {number} pid
 */
export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/**
 * Polls a condition until it holds or the time is up; answers whether it held.
 * @param {() => boolean | Promise<boolean>} condition
 * @param {number} timeoutMs
 * @param {number} [stepMs]
 * @returns {Promise<boolean>}
 */
export async function poll(condition, timeoutMs, stepMs = 50) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return true;
    if (Date.now() > deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, stepMs));
  }
}

/**
 * A TCP port on the loopback interface that nothing listens on right now.
 * @returns {Promise<number>}
 */
export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolve(address.port) : reject()));
    });
  });
}
