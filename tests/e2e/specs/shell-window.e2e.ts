// The frameless main window under the page's control: title, minimise, maximise
// (seen through the resize event), destroy, close requests from the window
// manager, moving by a drag region, and files dropped from another program.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll, stop } from "../support/processes";

interface SeenEvent {
  name: string;
  payload: Record<string, unknown>;
}

let app: Korvane | undefined;
let work: string;

beforeAll(() => {
  work = mkdtempSync(join(tmpdir(), "korvane-window-"));
});

afterAll(() => rmSync(work, { recursive: true, force: true }));

afterEach(async () => {
  await app?.end();
  app = undefined;
});

/**
 * Subscribes the page to `events` and records every event the native side sends.
 * A close request is answered by closing the window unless `cancelClose` is set.
 */
async function recordEvents(korvane: Korvane, events: string[], cancelClose = true) {
  await korvane.inPage(
    async (names: string[], cancel: boolean) => {
      const page = window as unknown as Record<string, unknown> & {
        webkit: { messageHandlers: { korvane: { postMessage(m: unknown): Promise<unknown> } } };
      };
      const bridge = page.webkit.messageHandlers.korvane;
      const seen: unknown[] = [];
      page.seenEvents = seen;
      const previous = page.__korvaneShellEvent as ((n: string, p: unknown) => void) | undefined;
      page.__korvaneShellEvent = (name: string, payload: unknown) => {
        seen.push({ name, payload });
        previous?.(name, payload);
        if (name === "close-requested" && !cancel)
          void bridge.postMessage({ cmd: "shell:window.close", args: {} });
      };
      for (const event of names) await bridge.postMessage({ cmd: "shell:event.listen", args: { event } });
    },
    events,
    cancelClose,
  );
}

const seenEvents = (korvane: Korvane) =>
  korvane.inPage<SeenEvent[]>(() => (window as unknown as { seenEvents: unknown[] }).seenEvents);

function geometry(korvane: Korvane) {
  const text = x11("xdotool", ["getwindowgeometry", korvane.windowId]);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(text)!.map(Number);
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(text)!.map(Number);
  return { x: x!, y: y!, width: width!, height: height! };
}

describe("window control", () => {
  it("setTitle changes the title the system shows", async () => {
    app = await launchKorvane();
    await app.invoke("shell:window.set_title", { title: "* notes.md — korvane" });
    expect(x11("xdotool", ["getwindowname", app.windowId])).toBe("* notes.md — korvane");
  });

  it("a title of millions of characters is shown cut short instead of ending the program", async () => {
    app = await launchKorvane();
    await app.invoke("shell:window.set_title", { title: "日".repeat(17_000_000) });
    expect(x11("xdotool", ["getwindowname", app.windowId])).toBe(`${"日".repeat(999)}…`);
    await expect(app.invoke("shell:window.is_maximized")).resolves.toBe(false);
  });

  it("minimise hides the window", async () => {
    app = await launchKorvane();
    await app.invoke("shell:window.minimize");
    expect(
      await poll(
        () => x11("xprop", ["-id", app!.windowId, "_NET_WM_STATE"]).includes("_NET_WM_STATE_HIDDEN"),
        5000,
      ),
    ).toBe(true);
  });

  it("toggling maximise is reported by the resize event and by isMaximized, both ways", async () => {
    app = await launchKorvane();
    await recordEvents(app, ["resized"]);
    await expect(app.invoke("shell:window.is_maximized")).resolves.toBe(false);

    await app.invoke("shell:window.toggle_maximize");
    expect(await poll(async () => (await app!.invoke("shell:window.is_maximized")) === true, 5000)).toBe(
      true,
    );
    expect(
      await poll(
        async () =>
          (await seenEvents(app!)).some((e) => e.name === "resized" && Number(e.payload.width) > 1200),
        5000,
      ),
    ).toBe(true);
    expect(geometry(app).width).toBeGreaterThan(1200);

    await app.invoke("shell:window.toggle_maximize");
    expect(await poll(async () => (await app!.invoke("shell:window.is_maximized")) === false, 5000)).toBe(
      true,
    );
    expect(
      await poll(async () => {
        const last = (await seenEvents(app!)).filter((e) => e.name === "resized").at(-1);
        return last?.payload.width === 1200 && last.payload.height === 800;
      }, 5000),
    ).toBe(true);
  });

  it("destroy ends the program with status 0", async () => {
    app = await launchKorvane();
    // The page goes with the window, so its call may never hear an answer.
    void app.invoke("shell:window.destroy").catch(() => undefined);
    expect(await app.exitStatus()).toBe(0);
  });
});

describe("a close request from the window manager", () => {
  it("closes at once when the page does not listen", async () => {
    app = await launchKorvane();
    x11("wmctrl", ["-ic", app.windowId]);
    expect(await app.exitStatus()).toBe(0);
  });

  it("keeps the window when the page cancels it", async () => {
    app = await launchKorvane();
    await recordEvents(app, ["close-requested"], true);
    x11("wmctrl", ["-ic", app.windowId]);
    expect(
      await poll(async () => (await seenEvents(app!)).some((e) => e.name === "close-requested"), 5000),
    ).toBe(true);
    // The page is still there and answers, and the window is still shown.
    await expect(app.invoke("shell:window.is_maximized")).resolves.toBe(false);
    expect(x11("xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)])).toContain(app.windowId);
  });

  it("closes after the page heard it and did not cancel", async () => {
    app = await launchKorvane();
    await recordEvents(app, ["close-requested"], false);
    x11("wmctrl", ["-ic", app.windowId]);
    expect(await app.exitStatus()).toBe(0);
  });

  it("closes on the second request when the page hangs and never takes the first", async () => {
    app = await launchKorvane();
    await recordEvents(app, ["close-requested"], true);
    // The pointer moving over the page makes it hang for good.
    await app.inPage(() =>
      window.addEventListener(
        "mousemove",
        () => {
          for (;;);
        },
        { once: true },
      ),
    );
    x11("xdotool", ["mousemove", "--sync", "--window", app.windowId, "300", "300"]);
    x11("xdotool", ["mousemove", "--sync", "--window", app.windowId, "320", "310"]);
    const answered = await Promise.race([
      app.browser.execute(() => true),
      new Promise<false>((resolve) => setTimeout(() => resolve(false), 3000)),
    ]).catch(() => false);
    expect(answered, "the page no longer answers").toBe(false);
    x11("wmctrl", ["-ic", app.windowId]);
    x11("wmctrl", ["-ic", app.windowId]);
    expect(await app.exitStatus()).toBe(0);
  });

  it("closes at once after the page's process died, and the page is loaded again", async () => {
    app = await launchKorvane();
    await recordEvents(app, ["close-requested"], true);
    const webProcess = Number(x11("pgrep", ["-P", String(app.pid), "-f", "WebKitWebProcess"]).split("\n")[0]);
    expect(webProcess).toBeGreaterThan(0);
    process.kill(webProcess, "SIGKILL");
    // A new page process is started for the page loaded again.
    expect(
      await poll(() => {
        try {
          const now = x11("pgrep", ["-P", String(app!.pid), "-f", "WebKitWebProcess"]).split("\n");
          return now.some((pid) => pid !== "" && Number(pid) !== webProcess);
        } catch {
          return false;
        }
      }, 15_000),
    ).toBe(true);
    x11("wmctrl", ["-ic", app.windowId]);
    expect(await app.exitStatus()).toBe(0);
  });
});

describe("the drag region", () => {
  it("a press dragged along it moves the window, and a double-click maximises", async () => {
    app = await launchKorvane();
    // A caption strip wired the way the page's drag region is: the move starts after
    // 4 px of travel with the primary button held; a double-click toggles maximise.
    await app.inPage(() => {
      const bridge = (
        window as unknown as {
          webkit: { messageHandlers: { korvane: { postMessage(m: unknown): unknown } } };
        }
      ).webkit.messageHandlers.korvane;
      const bar = document.createElement("div");
      bar.style.cssText = "position:fixed;top:0;left:0;right:0;height:40px;z-index:99999;background:#800";
      document.body.append(bar);
      const page = window as unknown as { moveAsked: boolean };
      page.moveAsked = false;
      let start: { x: number; y: number } | null = null;
      bar.addEventListener(
        "mousedown",
        (e) => (start = e.button === 0 ? { x: e.screenX, y: e.screenY } : null),
      );
      window.addEventListener("mouseup", () => (start = null));
      window.addEventListener("mousemove", (e) => {
        if (start && (e.buttons & 1) !== 0 && Math.hypot(e.screenX - start.x, e.screenY - start.y) >= 4) {
          start = null;
          void Promise.resolve(bridge.postMessage({ cmd: "shell:window.start_drag", args: {} })).then(
            () => (page.moveAsked = true),
          );
        }
      });
      bar.addEventListener(
        "dblclick",
        () => void bridge.postMessage({ cmd: "shell:window.toggle_maximize", args: {} }),
      );
    });
    const before = geometry(app);
    const grab = { x: before.x + 600, y: before.y + 20 };
    x11("xdotool", ["mousemove", "--sync", String(grab.x), String(grab.y), "mousedown", "1"]);
    x11("xdotool", ["mousemove", "--sync", String(grab.x + 10), String(grab.y + 8)]);
    // The window manager moves the window once the page has asked for the move.
    expect(
      await poll(
        () => app!.inPage<boolean>(() => (window as unknown as { moveAsked: boolean }).moveAsked),
        5000,
      ),
    ).toBe(true);
    for (let step = 2; step <= 10; step++) {
      x11("xdotool", ["mousemove", "--sync", String(grab.x + step * 10), String(grab.y + step * 8)]);
    }
    x11("xdotool", ["mouseup", "1"]);
    expect(
      await poll(() => {
        const now = geometry(app!);
        return Math.abs(now.x - before.x - 100) <= 12 && Math.abs(now.y - before.y - 80) <= 12;
      }, 5000),
    ).toBe(true);

    const moved = geometry(app);
    x11("xdotool", [
      "mousemove",
      "--sync",
      String(moved.x + 600),
      String(moved.y + 20),
      "click",
      "--repeat",
      "2",
      "--delay",
      "80",
      "1",
    ]);
    expect(await poll(async () => (await app!.invoke("shell:window.is_maximized")) === true, 5000)).toBe(
      true,
    );
  });
});

describe("files dragged in from another program", () => {
  const here = dirname(fileURLToPath(import.meta.url));
  let source: ChildProcess | undefined;
  let program = "";

  beforeAll(() => {
    program = join(work, "drag_source");
    execFileSync("sh", [
      "-c",
      `cc -o '${program}' '${join(here, "../support/drag_source.c")}' $(pkg-config --cflags --libs gtk+-3.0)`,
    ]);
  });

  afterEach(async () => {
    await stop(source);
    source = undefined;
  });

  const drops = async (korvane: Korvane) =>
    (await seenEvents(korvane)).filter((e) => e.name === "drag-drop").map((e) => e.payload);

  /**
   * Drags the files that the shell words `files` name from a second GTK program onto
   * the window and drops them there, each step once the window has seen the last.
   */
  async function dragOnto(korvane: Korvane, files: string) {
    source = spawn("sh", ["-c", `exec '${program}' 1420 880 ${files}`], { stdio: "ignore" });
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
    expect(sourceWindow).not.toBe("");
    const from = geometry({ ...korvane, windowId: sourceWindow });
    const to = geometry(korvane);
    const start = { x: from.x + 80, y: from.y + 50 };
    const end = { x: to.x + to.width / 2, y: to.y + to.height / 2 };

    x11("xdotool", ["mousemove", "--sync", String(start.x), String(start.y), "mousedown", "1"]);
    for (let step = 1; step <= 20; step++) {
      const x = Math.round(start.x + ((end.x - start.x) * step) / 20);
      const y = Math.round(start.y + ((end.y - start.y) * step) / 20);
      x11("xdotool", ["mousemove", "--sync", String(x), String(y)]);
    }
    // The drag reaches the window when the source has caught up: keep the pointer
    // moving a little until the window reports the files over it.
    let nudge = 0;
    const over = await poll(
      async () => {
        nudge = (nudge + 1) % 4;
        x11("xdotool", ["mousemove", "--sync", String(end.x + nudge), String(end.y + nudge)]);
        const seen = await drops(korvane);
        return seen.some((e) => e.type === "enter") && seen.some((e) => e.type === "over");
      },
      15_000,
      200,
    );
    expect(over, "the window saw the drag").toBe(true);
    x11("xdotool", ["mouseup", "1"]);
    expect(await poll(async () => (await drops(korvane)).some((e) => e.type === "drop"), 10_000)).toBe(true);
  }

  it("arrive as enter, over and drop events with their paths while the page stays as it was", async () => {
    const files = [join(work, "with space ü.txt"), join(work, "second.md")];
    files.forEach((file) => writeFileSync(file, "dropped\n"));

    app = await launchKorvane();
    await recordEvents(app, ["drag-drop"]);
    const pageBefore = await app.inPage(() => [location.href, document.body.innerText]);

    await dragOnto(app, files.map((file) => `'${file}'`).join(" "));

    const drags = await drops(app);
    expect(drags[0]).toEqual({ type: "enter", paths: files });
    expect(drags.some((e) => e.type === "over" && typeof (e.position as { x: number }).x === "number")).toBe(
      true,
    );
    expect(drags.at(-1)).toEqual({ type: "drop", paths: files });
    expect(await app.inPage(() => [location.href, document.body.innerText])).toEqual(pageBefore);
  });

  it("a file whose name is not UTF-8 arrives with a path that opens it", async () => {
    // caf\xE9.txt: the name's last letter is one Latin-1 byte.
    const name = Buffer.concat([Buffer.from(join(work, "caf")), Buffer.from([0xe9]), Buffer.from(".txt")]);
    writeFileSync(name, "café in Latin-1 clothing\n");

    app = await launchKorvane();
    await recordEvents(app, ["drag-drop"]);
    await dragOnto(app, `"${work}/caf$(printf '\\351').txt"`);

    const dropped = (await drops(app)).at(-1);
    // The byte travels as U+EFE9 and leads back to the very same file.
    expect(dropped).toEqual({ type: "drop", paths: [`${work}/caf\uEFE9.txt`] });
    await expect(app.invoke("read_file", { path: (dropped!.paths as string[])[0] })).resolves.toBe(
      "café in Latin-1 clothing\n",
    );
  });
});
