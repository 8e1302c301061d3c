// Pictures of the window as the display shows it, with the compositor's own drawing (rounded
// corners and translucency over the desktop). They go to tests/e2e/.artifacts; the pictures in
// docs/ are copies of them.

import { execFileSync } from "node:child_process";
import { mkdirSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect } from "vitest";

import { x11, type Korvane } from "./korvane";

const here = dirname(fileURLToPath(import.meta.url));
const artifacts = join(here, "../.artifacts");

/** Builds the capture program into `folder` and answers its path. */
export function buildWindowShooter(folder: string): string {
  mkdirSync(artifacts, { recursive: true });
  const shooter = join(folder, "window_shot");
  execFileSync("sh", [
    "-c",
    `cc -o '${shooter}' '${join(here, "window_shot.c")}' $(pkg-config --cflags --libs gtk+-3.0)`,
  ]);
  return shooter;
}

/** Saves the window as the display shows it under `name` in the artifacts and answers the file's path. */
export function shootWindow(korvane: Korvane, shooter: string, name: string): string {
  const text = x11("xdotool", ["getwindowgeometry", korvane.windowId]);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(text)!;
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(text)!;
  const file = join(artifacts, name);
  x11(shooter, [x!, y!, width!, height!, file]);
  expect(statSync(file).size).toBeGreaterThan(10_000);
  return file;
}
