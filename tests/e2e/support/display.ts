// Global set-up of the end-to-end run: a virtual X display with a window manager
// (maximise, minimise, minimum size and close requests need one) and a compositing
// manager (transparency needs one). Every process is ended by its own id.

import { execFileSync } from "node:child_process";
import type { TestProject } from "vitest/node";

import { poll, start, stop, type Started } from "./processes.mjs";

function commandSucceeds(command: string, args: string[], display: string): boolean {
  try {
    execFileSync(command, args, { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/** Starts a virtual X display of its own and answers its name (":N"). */
export async function startXvfb(): Promise<{ server: Started; display: string }> {
  const server = start("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "pipe", "pipe"],
  });
  const display = await new Promise<string>((resolve, reject) => {
    let text = "";
    const pipe = server.child.stdio[3];
    if (!pipe || !("on" in pipe)) return reject(new Error("Xvfb gave no display pipe"));
    pipe.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    server.child.once("exit", () => reject(new Error(`Xvfb ended: ${server.output()}`)));
  });
  return { server, display };
}

export default async function setup(project: TestProject) {
  let display = process.env.KORVANE_E2E_DISPLAY ?? "";
  const started: Started[] = [];
  if (!display) {
    const xvfb = await startXvfb();
    started.push(xvfb.server);
    display = xvfb.display;
    const env = { ...process.env, DISPLAY: display };
    started.push(start("openbox", ["--sm-disable"], { env }));
    if (!(await poll(() => commandSucceeds("wmctrl", ["-m"], display), 30_000))) {
      throw new Error("the window manager did not start");
    }
    started.push(start("xcompmgr", [], { env }));
  }
  process.env.DISPLAY = display;
  project.provide("display", display);

  return async () => {
    for (const process of started.reverse()) await stop(process.child);
  };
}

declare module "vitest" {
  export interface ProvidedContext {
    display: string;
  }
}
