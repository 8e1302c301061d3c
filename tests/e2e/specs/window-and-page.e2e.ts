// What the user sees at start: one undecorated 1200 × 800 window, titled after the
// untitled document, showing the page embedded in the executable, and nothing else.

import { afterEach, describe, expect, it } from "vitest";

import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";

import { startXvfb } from "../support/display";
import { korvaneBinary, launchKorvane, x11, type Korvane } from "../support/korvane";
import { editorText, waitForTitle } from "../support/workspace";
import { poll, start, stop, type Started } from "../support/processes.mjs";

let app: Korvane | undefined;
afterEach(async () => {
  await app?.end();
  app = undefined;
});

describe("the main window", () => {
  it("shows the embedded page in an undecorated 1200 × 800 window titled after the untitled document", async () => {
    app = await launchKorvane();
    expect(await app.browser.getUrl()).toBe("korvane://main/index.html");
    expect(await app.browser.getTitle()).toBe("korvane");
    await waitForTitle(app, "Untitled — korvane");
    const geometry = x11("xdotool", ["getwindowgeometry", app.windowId]);
    expect(geometry).toContain("Geometry: 1200x800");
    // The Motif hints carry the decorations flag: 0 means no frame at all.
    const hints = x11("xprop", ["-id", app.windowId, "_MOTIF_WM_HINTS"]);
    expect(hints).toMatch(/= 0x2, 0x0,/);
  });

  it("shows a file path given on the command line in the same page", async () => {
    app = await launchKorvane({ args: ["/etc/hostname"] });
    expect(await app.browser.getUrl()).toBe("korvane://main/index.html");
    await waitForTitle(app, "hostname — korvane");
    expect(await editorText(app)).toBe(readFileSync("/etc/hostname", "utf8"));
  });

  it("cannot be made smaller than 600 × 400", async () => {
    app = await launchKorvane();
    x11("xdotool", ["windowsize", "--sync", app.windowId, "300", "200"]);
    await app.browser.waitUntil(
      () => x11("xdotool", ["getwindowgeometry", app!.windowId]).includes("Geometry: 600x400"),
      { timeout: 5000, timeoutMsg: "the window did not settle at its minimum size" },
    );
  });

  it("casts a drop shadow where the window manager lets GTK draw one", async () => {
    // openbox (the test display's window manager) cannot take a shadow drawn by the
    // window itself, so there the window is exactly its inner size.
    app = await launchKorvane();
    expect(x11("xprop", ["-id", app.windowId, "_GTK_FRAME_EXTENTS"])).toContain("not found");
    await app.end();

    // xfwm4 with its compositor can: GTK then draws the shadow around the page.
    const helpers: Started[] = [];
    try {
      const xvfb = await startXvfb();
      helpers.push(xvfb.server);
      const env = { ...process.env, DISPLAY: xvfb.display };
      helpers.push(start("xfwm4", ["--compositor=on"], { env }));
      const onDisplay = (command: string, args: string[]) =>
        execFileSync(command, args, { env, encoding: "utf8" }).trim();
      expect(await poll(() => onDisplay("sh", ["-c", "wmctrl -m || true"]).includes("Xfwm4"), 30_000)).toBe(
        true,
      );
      app = await launchKorvane({ env: { DISPLAY: xvfb.display } });
      const shadowed = onDisplay("xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)]).split(
        "\n",
      )[0]!;
      const extents = /= (\d+), (\d+), (\d+), (\d+)/.exec(
        onDisplay("xprop", ["-id", shadowed, "_GTK_FRAME_EXTENTS"]),
      );
      expect(extents, "GTK reserves room for the shadow").not.toBeNull();
      expect(
        extents!
          .slice(1)
          .map(Number)
          .every((side) => side > 0),
      ).toBe(true);
      expect(await app.inPage(() => [window.innerWidth, window.innerHeight])).toEqual([1200, 800]);
    } finally {
      await app?.end();
      app = undefined;
      for (const helper of helpers.reverse()) await stop(helper.child);
    }
  });

  it("loads no foreign content, even in a frame", async () => {
    app = await launchKorvane();
    for (const address of ["https://127.0.0.1:9/", "file:///etc/hostname", "data:text/html,<p>x</p>"]) {
      // A refused frame either never fires its load event or shows an empty
      // document of the page's own origin; foreign content would be of another origin.
      const loaded = await app.browser.executeAsync((target: string, done: (loaded: boolean) => void) => {
        const frame = document.createElement("iframe");
        frame.addEventListener("load", () => {
          try {
            done(!["about:blank", ""].includes(frame.contentWindow!.location.href));
          } catch {
            done(true);
          }
        });
        setTimeout(() => done(false), 1000);
        frame.src = target;
        document.body.append(frame);
      }, address);
      expect(loaded, address).toBe(false);
    }
    expect(await app.browser.getUrl()).toBe("korvane://main/index.html");
    await expect(app.invoke("no_such_command")).rejects.toBe("command no_such_command not found");
  });

  it("reports a start without a display as a fatal error with status 1", () => {
    const { DISPLAY: _display, WAYLAND_DISPLAY: _wayland, ...environment } = process.env;
    const result = spawnSync(korvaneBinary, [], { env: environment, encoding: "utf8", timeout: 20_000 });
    expect(result.status).toBe(1);
    expect(result.stderr).toMatch(/^Fatal error: .+\n$/m);
  });
});
