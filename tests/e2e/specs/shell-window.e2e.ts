// The frameless main window: its title, minimise, maximise (seen through the resize
// event), destroy; and the page's own title bar and workspace at work on it: the window
// buttons, moving by the title bar, closing by the button and by the window manager with the
// unsaved-changes question, and files dropped from another program opening in the editor.

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { buildDragSource, dragOver, type HeldDrag } from "../support/dragSource";
import {
  killWebProcess,
  korvaneBinary,
  launchKorvane,
  webProcessFiles,
  x11,
  type Korvane,
} from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  answerCloseQuestion,
  answerQuestion,
  button,
  clickOnScreen,
  dialogWindows,
  editorText,
  openRecentEntry,
  typeInEditor,
  waitForEditor,
  waitForTitle,
  windowGeometry,
  windowTitle,
  writeSettings,
} from "../support/workspace";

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

/** Subscribes the page to `events` as well and records every event the native side sends. */
async function recordEvents(korvane: Korvane, events: string[]) {
  await korvane.inPage(async (names: string[]) => {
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
    };
    for (const event of names) await bridge.postMessage({ cmd: "shell:event.listen", args: { event } });
  }, events);
}

const seenEvents = (korvane: Korvane) =>
  korvane.inPage<SeenEvent[]>(() => (window as unknown as { seenEvents: unknown[] }).seenEvents);

const geometry = (korvane: Korvane) => windowGeometry(korvane.windowId);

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

  it("has the page extension beside the program running in the page's web process, to give back its memory", async () => {
    app = await launchKorvane();
    expect(webProcessFiles(app)).toContain(
      join(dirname(korvaneBinary), "page-extension/libkorvane_page_extension.so"),
    );
    await expect(app.invoke("shell:window.release_memory")).resolves.toBeNull();
  });
});

/** Starts the program (with `settings` in its settings file) and waits until the workspace has the keyboard. */
async function startEditor(settings?: Record<string, unknown>): Promise<Korvane> {
  const configDir = mkdtempSync(join(work, "config-"));
  if (settings) writeSettings(configDir, settings);
  app = await launchKorvane({ configDir });
  await waitForEditor(app);
  return app;
}

/** Whether the title bar's maximise button offers to restore (the window is maximised). */
async function offersRestore(korvane: Korvane): Promise<boolean> {
  return korvane.browser.execute(() => {
    const toggle = document.querySelector<HTMLButtonElement>('.titlebar button[aria-label="Restore"]');
    return toggle?.title === "Restore" && toggle.querySelectorAll("rect").length === 2;
  });
}

const maximized = (korvane: Korvane) => korvane.invoke<boolean>("shell:window.is_maximized");

describe("the title bar", () => {
  it("shows the program icon in the window manager", async () => {
    const korvane = await startEditor();
    expect(
      await poll(
        () => x11("xprop", ["-id", korvane.windowId, "_NET_WM_ICON"]).includes("Icon (32 x 32)"),
        10_000,
      ),
    ).toBe(true);
    const icons = x11("xprop", ["-id", korvane.windowId, "_NET_WM_ICON"]);
    for (const size of [16, 32, 48, 64, 128]) expect(icons).toContain(`Icon (${size} x ${size})`);
  });

  it("cuts a long title with an ellipsis and keeps its buttons inside the window", async () => {
    const name = `${"a rather long file name ".repeat(9)}end.txt`;
    const file = join(work, name);
    writeFileSync(file, "x");
    const korvane = await startEditor({ recentFiles: [file] });
    await openRecentEntry(korvane, name);
    await waitForTitle(korvane, `${name} — korvane`);
    const layout = await korvane.browser.execute(() => {
      const title = document.querySelector<HTMLElement>(".titlebar .title")!;
      const close = document.querySelector('.titlebar button[aria-label="Close"]')!.getBoundingClientRect();
      return {
        cut: title.scrollWidth > title.clientWidth && getComputedStyle(title).textOverflow === "ellipsis",
        closeRight: close.right,
        closeHeight: close.height,
        width: window.innerWidth,
      };
    });
    // The close button ends at the window's 1 px border and fills the 32 px bar above its 1 px line.
    expect(layout).toEqual({ cut: true, closeRight: 1199, closeHeight: 31, width: 1200 });
  });

  it("colours a hovered button: Close red with a white icon, the others in the theme's hover colour", async () => {
    const korvane = await startEditor();
    const hover = (name: string) => {
      const at = geometry(korvane);
      const offset = { Minimize: 46 * 2 + 23, Close: 23 }[name]!;
      x11("xdotool", ["mousemove", "--sync", String(at.x + at.width - offset), String(at.y + 16)]);
    };
    const look = (name: string) =>
      korvane.browser.execute((label: string) => {
        const button = document.querySelector(`.titlebar button[aria-label="${label}"]`)!;
        const style = getComputedStyle(button);
        const hoverColour = getComputedStyle(document.documentElement).getPropertyValue(
          "--toolbar-button-hover-bg",
        );
        return {
          background: style.backgroundColor,
          colour: style.color,
          opacity: style.opacity,
          hoverColour,
        };
      }, name);
    hover("Close");
    expect(
      await poll(async () => {
        const now = await look("Close");
        return (
          now.background === "rgb(232, 17, 35)" && now.colour === "rgb(255, 255, 255)" && now.opacity === "1"
        );
      }, 5000),
    ).toBe(true);
    hover("Minimize");
    // The dark theme's hover colour, #313244.
    expect(
      await poll(async () => {
        const now = await look("Minimize");
        return (
          now.hoverColour.trim() === "#313244" && now.background === "rgb(49, 50, 68)" && now.opacity === "1"
        );
      }, 5000),
    ).toBe(true);
    expect((await look("Close")).opacity).not.toBe("1");
  });

  it("minimises the window with its button", async () => {
    const korvane = await startEditor();
    await clickOnScreen(korvane, '.titlebar button[aria-label="Minimize"]');
    expect(
      await poll(
        () => x11("xprop", ["-id", korvane.windowId, "_NET_WM_STATE"]).includes("_NET_WM_STATE_HIDDEN"),
        5000,
      ),
    ).toBe(true);
  });

  it("maximises with its button, then offers to restore, and restores", async () => {
    const korvane = await startEditor();
    const toggle = await button(korvane, "Maximize");
    expect(await toggle.getAttribute("title")).toBe("Maximize");
    await toggle.click();
    expect(await poll(() => maximized(korvane), 5000)).toBe(true);
    expect(await poll(() => offersRestore(korvane), 5000)).toBe(true);
    expect(geometry(korvane).width).toBeGreaterThan(1200);

    await button(korvane, "Restore").click();
    expect(await poll(async () => !(await maximized(korvane)), 5000)).toBe(true);
    expect(await poll(async () => !(await offersRestore(korvane)), 5000)).toBe(true);
    expect(await (await button(korvane, "Maximize")).getAttribute("title")).toBe("Maximize");
  });

  it("moves the window when dragged by its title, and a double-click on the title maximises and restores", async () => {
    const korvane = await startEditor();
    const before = geometry(korvane);
    const grab = { x: before.x + 600, y: before.y + 16 };
    x11("xdotool", ["mousemove", "--sync", String(grab.x), String(grab.y), "mousedown", "1"]);
    // The page asks for the move once the pointer has travelled a few pixels with the button held;
    // from then on the window follows the pointer.
    let step = 0;
    const following = await poll(() => {
      step++;
      x11("xdotool", ["mousemove", "--sync", String(grab.x + step * 2), String(grab.y + step)]);
      return geometry(korvane).x !== before.x;
    }, 10_000);
    expect(following, "the window follows the pointer").toBe(true);
    const release = { x: grab.x + 150, y: grab.y + 100 };
    x11("xdotool", ["mousemove", "--sync", String(release.x), String(release.y)]);
    x11("xdotool", ["mouseup", "1"]);
    // The window moved with the pointer, apart from the few pixels travelled before the move began.
    expect(
      await poll(() => {
        const now = geometry(korvane);
        return now.x - before.x > 150 - 2 * step - 12 && Math.abs(now.y - before.y - 100) <= step + 12;
      }, 5000),
    ).toBe(true);

    // Two clicks that a busy machine spreads too far apart are no double-click and change
    // nothing, so an unanswered double-click is tried again.
    const doubleClickTitle = async (toMaximized: boolean) => {
      const toggled = await poll(async () => {
        const at = geometry(korvane);
        x11("xdotool", [
          "mousemove",
          "--sync",
          String(at.x + 600),
          String(at.y + 16),
          "click",
          "--repeat",
          "2",
          "--delay",
          "80",
          "1",
        ]);
        return poll(async () => (await maximized(korvane)) === toMaximized, 3000);
      }, 15_000);
      expect(toggled, toMaximized ? "maximised" : "restored").toBe(true);
      expect(await poll(async () => (await offersRestore(korvane)) === toMaximized, 5000)).toBe(true);
    };
    await doubleClickTitle(true);
    await doubleClickTitle(false);
  });

  it("presses on its buttons do not move the window", async () => {
    const korvane = await startEditor();
    const before = geometry(korvane);
    const minimize = await korvane.browser.execute(() => {
      const rect = document.querySelector('.titlebar button[aria-label="Minimize"]')!.getBoundingClientRect();
      return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
    });
    const at = { x: before.x + Math.round(minimize.x), y: before.y + Math.round(minimize.y) };
    x11("xdotool", ["mousemove", "--sync", String(at.x), String(at.y), "mousedown", "1"]);
    for (let step = 1; step <= 6; step++) {
      x11("xdotool", ["mousemove", "--sync", String(at.x - step * 10), String(at.y + step * 10)]);
    }
    x11("xdotool", ["mouseup", "1"]);
    const after = geometry(korvane);
    expect([after.x, after.y]).toEqual([before.x, before.y]);
  });
});

describe("closing the window", () => {
  it("the close button ends a clean window without a question", async () => {
    const korvane = await startEditor();
    await clickOnScreen(korvane, '.titlebar button[aria-label="Close"]');
    expect(await korvane.exitStatus()).toBe(0);
  });

  it("the close button on unsaved changes asks; Cancel keeps the window and the text, Don't Save ends it", async () => {
    const korvane = await startEditor();
    await typeInEditor(korvane, "not saved yet");
    await clickOnScreen(korvane, '.titlebar button[aria-label="Close"]');
    await answerCloseQuestion(korvane, "cancel");
    expect(windowTitle(korvane)).toBe("* Untitled — korvane");
    expect(await editorText(korvane)).toBe("not saved yet");

    await clickOnScreen(korvane, '.titlebar button[aria-label="Close"]');
    await answerCloseQuestion(korvane, "discard");
    expect(await korvane.exitStatus()).toBe(0);
  });

  it("the window manager's close ends a clean window without a question", async () => {
    const korvane = await startEditor();
    x11("wmctrl", ["-ic", korvane.windowId]);
    expect(await korvane.exitStatus()).toBe(0);
  });

  it("the window manager's close on unsaved changes asks; Cancel keeps the window and the text", async () => {
    const korvane = await startEditor();
    await typeInEditor(korvane, "still here");
    x11("wmctrl", ["-ic", korvane.windowId]);
    await answerCloseQuestion(korvane, "cancel");
    expect(await korvane.invoke("shell:window.is_maximized")).toBe(false);
    expect(x11("xdotool", ["search", "--onlyvisible", "--pid", String(korvane.pid)])).toContain(
      korvane.windowId,
    );
    expect(await editorText(korvane)).toBe("still here");

    x11("wmctrl", ["-ic", korvane.windowId]);
    await answerCloseQuestion(korvane, "discard");
    expect(await korvane.exitStatus()).toBe(0);
  });

  /**
   * Makes the page's next pointer movement hold its script thread for `ms` milliseconds (as a
   * large paste does), then moves the pointer over it and waits until the page no longer answers.
   * The movement reaches the page on its own way, so a request sent just after it may still be
   * answered first; the page is asked until one goes unanswered.
   */
  async function holdPage(korvane: Korvane, ms: number): Promise<void> {
    await korvane.inPage(
      (hold: number) =>
        window.addEventListener(
          "mousemove",
          () => {
            for (const end = Date.now() + hold; Date.now() < end;);
          },
          { once: true },
        ),
      ms,
    );
    x11("xdotool", ["mousemove", "--sync", "--window", korvane.windowId, "300", "300"]);
    x11("xdotool", ["mousemove", "--sync", "--window", korvane.windowId, "320", "310"]);
    const stopsAnswering = await poll(async () => {
      const answered = await Promise.race([
        korvane.browser.execute(() => true),
        new Promise<false>((resolve) => setTimeout(() => resolve(false), 300)),
      ]).catch(() => false);
      return !answered;
    }, 2000);
    expect(stopsAnswering, "the page no longer answers").toBe(true);
  }

  it("two quick closes while the page is busy ask its question once it is free, and Cancel keeps the text", async () => {
    const korvane = await startEditor();
    await typeInEditor(korvane, "pasted a lot");
    await holdPage(korvane, 3000);
    x11("wmctrl", ["-ic", korvane.windowId]);
    x11("wmctrl", ["-ic", korvane.windowId]);
    await answerCloseQuestion(korvane, "cancel");
    expect(windowTitle(korvane)).toBe("* Untitled — korvane");
    expect(await editorText(korvane)).toBe("pasted a lot");
  });

  it("closes when the page hangs and never takes a request, once it has been silent for seconds", async () => {
    const korvane = await startEditor();
    // Unsaved text: a page that answered would hold the window with its question.
    await typeInEditor(korvane, "x");
    await holdPage(korvane, 1e12);
    // The user closes again and again, as one does with a window that does not answer.
    const closeAgain = () => {
      try {
        x11("wmctrl", ["-ic", korvane.windowId]);
      } catch {
        // The window is gone.
      }
    };
    closeAgain();
    const repeating = setInterval(closeAgain, 500);
    try {
      expect(await korvane.exitStatus(30_000)).toBe(0);
    } finally {
      clearInterval(repeating);
    }
  });

  it("after the page's process died the page is loaded again with the unsaved text, and saves and closes as before", async () => {
    const notes = join(work, "rescued notes.txt");
    writeFileSync(notes, "base");
    const korvane = await startEditor({ recentFiles: [notes] });
    await openRecentEntry(korvane, "rescued notes.txt");
    await waitForTitle(korvane, "rescued notes.txt — korvane");
    await typeInEditor(korvane, "kept ");
    await waitForTitle(korvane, "* rescued notes.txt — korvane");
    // The host holds the unsaved text.
    const kept = await poll(async () => {
      const answer = await korvane.invoke<{ path: string; text: string } | null>("recover_document");
      return answer?.text === "kept base" && answer.path === notes;
    }, 10_000);
    expect(kept, "the unsaved text reached the host").toBe(true);
    // The title is set aside, so that its return shows the page loaded again with the text.
    await korvane.invoke("shell:window.set_title", { title: "before the page died" });
    killWebProcess(korvane);
    // The WebDriver session died with the page: from here on the test works the window as a user does.
    await waitForTitle(korvane, "* rescued notes.txt — korvane");
    x11("xdotool", ["windowactivate", "--sync", korvane.windowId]);
    x11("xdotool", ["key", "--clearmodifiers", "ctrl+s"]);
    await waitForTitle(korvane, "rescued notes.txt — korvane");
    expect(readFileSync(notes, "utf8")).toBe("kept base");
    x11("wmctrl", ["-ic", korvane.windowId]);
    expect(await korvane.exitStatus()).toBe(0);
  });
});

describe("files dragged in from another program", () => {
  let program = "";
  let drag: HeldDrag | undefined;

  beforeAll(() => {
    program = buildDragSource(work);
  });

  afterEach(async () => {
    await drag?.end();
    drag = undefined;
  });

  const overlayShown = (korvane: Korvane) => () =>
    korvane.browser.execute(
      () => document.querySelector(".drop-overlay")?.textContent === "Drop a file to open",
    );

  it("show the drop hint while over the window, and the first of them opens on drop", async () => {
    const files = [join(work, "with space ü.txt"), join(work, "second.md")];
    writeFileSync(files[0]!, "dropped text\n");
    writeFileSync(files[1]!, "# second\n");
    const korvane = await startEditor();
    await recordEvents(korvane, ["drag-drop"]);

    drag = await dragOver(
      korvane,
      program,
      files.map((file) => `'${file}'`).join(" "),
      overlayShown(korvane),
    );
    drag.drop();
    await waitForTitle(korvane, "with space ü.txt — korvane");
    expect(await editorText(korvane)).toBe("dropped text\n");
    expect(await korvane.browser.execute(() => document.querySelector(".drop-overlay"))).toBeNull();
    expect(await korvane.browser.getUrl()).toBe("korvane://main/index.html");
    const drops = (await seenEvents(korvane)).filter((e) => e.name === "drag-drop").map((e) => e.payload);
    expect(drops.at(-1)).toEqual({ type: "drop", paths: files });
  });

  it("on unsaved changes ask first, and No keeps the text", async () => {
    const file = join(work, "incoming.txt");
    writeFileSync(file, "incoming\n");
    const korvane = await startEditor();
    await typeInEditor(korvane, "my draft");
    drag = await dragOver(korvane, program, `'${file}'`, overlayShown(korvane));
    drag.drop();
    await answerQuestion(korvane, false);
    expect(await poll(() => dialogWindows(korvane).length > 0, 1000)).toBe(false);
    expect(windowTitle(korvane)).toBe("* Untitled — korvane");
    expect(await editorText(korvane)).toBe("my draft");
  });

  it("a file whose name is not UTF-8 opens and is shown as it came", async () => {
    // caf\xE9.txt: the name's last letter is one Latin-1 byte.
    const name = Buffer.concat([Buffer.from(join(work, "caf")), Buffer.from([0xe9]), Buffer.from(".txt")]);
    writeFileSync(name, "café in Latin-1 clothing\n");
    const korvane = await startEditor();
    await recordEvents(korvane, ["drag-drop"]);
    drag = await dragOver(korvane, program, `"${work}/caf$(printf '\\351').txt"`, overlayShown(korvane));
    drag.drop();
    // The byte travels as U+EFE9 and leads back to the very same file.
    expect(await poll(async () => (await editorText(korvane)) === "café in Latin-1 clothing\n", 10_000)).toBe(
      true,
    );
    const dropped = (await seenEvents(korvane)).filter((e) => e.name === "drag-drop").at(-1);
    expect(dropped?.payload).toEqual({ type: "drop", paths: [`${work}/caf\uEFE9.txt`] });
    // The title shows the byte as the desktop does, as U+FFFD.
    expect(await korvane.browser.execute(() => document.querySelector(".titlebar .title")?.textContent)).toBe(
      "caf\uFFFD.txt — korvane",
    );
  });
});
