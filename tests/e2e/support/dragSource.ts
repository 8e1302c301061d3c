// Dragging files onto the window from another program, as a file manager does: a small GTK
// program offers them as a text/uri-list and xdotool moves the pointer from it to the window.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect } from "vitest";

import { x11, type Korvane } from "./korvane";
import { poll, stop } from "./processes.mjs";
import { windowGeometry } from "./workspace";

const here = dirname(fileURLToPath(import.meta.url));

/** Builds the drag source program into `folder` and answers its path. */
export function buildDragSource(folder: string): string {
  const program = join(folder, "drag_source");
  execFileSync("sh", [
    "-c",
    `cc -o '${program}' '${join(here, "drag_source.c")}' $(pkg-config --cflags --libs gtk+-3.0)`,
  ]);
  return program;
}

/** A drag held over the window: `drop` lets the files go, `end` stops the source program. */
export interface HeldDrag {
  drop(): void;
  end(): Promise<void>;
}

/**
 * Starts dragging the files that the shell words `files` name (so a test can spell a name
 * that is not UTF-8 with printf) from the drag source onto the middle of the window, and keeps
 * the pointer moving a little until `arrived` holds: the drag reaches the window once the
 * source has caught up.
 */
export async function dragOver(
  app: Korvane,
  program: string,
  files: string,
  arrived: () => Promise<boolean>,
): Promise<HeldDrag> {
  const source: ChildProcess = spawn("sh", ["-c", `exec '${program}' 1420 880 ${files}`], {
    stdio: "ignore",
  });
  const end = () => stop(source);
  let sourceWindow = "";
  await poll(() => {
    try {
      sourceWindow =
        x11("xdotool", ["search", "--onlyvisible", "--name", "^drag source$"]).split("\n")[0] ?? "";
    } catch {
      sourceWindow = "";
    }
    return sourceWindow !== "";
  }, 10_000);
  expect(sourceWindow, "the drag source is shown").not.toBe("");
  const from = windowGeometry(sourceWindow);
  const to = windowGeometry(app.windowId);
  const start = { x: from.x + 80, y: from.y + 50 };
  const target = { x: to.x + to.width / 2, y: to.y + to.height / 2 };

  x11("xdotool", ["mousemove", "--sync", String(start.x), String(start.y), "mousedown", "1"]);
  for (let step = 1; step <= 20; step++) {
    const x = Math.round(start.x + ((target.x - start.x) * step) / 20);
    const y = Math.round(start.y + ((target.y - start.y) * step) / 20);
    x11("xdotool", ["mousemove", "--sync", String(x), String(y)]);
  }
  let nudge = 0;
  const reached = await poll(
    async () => {
      nudge = (nudge + 1) % 4;
      x11("xdotool", ["mousemove", "--sync", String(target.x + nudge), String(target.y + nudge)]);
      return arrived();
    },
    15_000,
    200,
  );
  expect(reached, "the window saw the drag").toBe(true);
  return { drop: () => x11("xdotool", ["mouseup", "1"]), end };
}
